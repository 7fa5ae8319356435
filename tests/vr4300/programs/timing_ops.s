# The cost of one instruction: the test times this program with the word after the marker replaced by
# the instruction under test and by a NOP. Beforehand the line at 0x80001000 is made cached and dirty.
    .set noreorder
    .text
    lui   $t9, 0x8000
    lui   $a0, 0xA000
    ori   $a0, $a0, 0x1800       # an uncached RDRAM address
    li    $t0, 100
    li    $t1, 7
    sw    $t1, 0x1000($t9)
    nop
    nop
    nop
    ori   $zero, $zero, 0x7e57
    nop                          # the instruction under test
    nop                          # a second word some cases replace
    nop
    nop
1:  b     1b
    nop
