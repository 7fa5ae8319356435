# An instruction-cache miss: with the branch after the marker replaced by a NOP, the program runs one
# more cache line of eight NOPs, which misses.
    .set noreorder
    .text
    .align 5
    nop
    nop
    nop
    nop
    nop
    ori   $zero, $zero, 0x7e57
    b     2f
    nop
    nop                          # this line starts on a line boundary
    nop
    nop
    nop
    nop
    nop
    nop
    nop
2:  nop
    nop
1:  b     1b
    nop
