# load address: 0xBFC00000
# An uncached instruction: with the branch after the marker replaced by a NOP, the program runs one more
# word from the boot ROM.
    .set noreorder
    .text
    ori   $zero, $zero, 0x7e57
    b     2f
    nop
    nop
2:  nop
1:  b     1b
    nop
