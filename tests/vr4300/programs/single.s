# Runs the one instruction after the marker on operands from the parameter block at 0x80001000:
# t0 (rs) and t1 (rt), HI, LO, the preset of t2 (the destination) and Status. Results stay in registers.
    .set noreorder
    .text
    lui   $t9, 0x8000
    ld    $t3, 0x1030($t9)
    mtc0  $t3, $12
    ld    $t0, 0x1000($t9)
    ld    $t1, 0x1008($t9)
    ld    $t3, 0x1010($t9)
    mthi  $t3
    ld    $t3, 0x1018($t9)
    mtlo  $t3
    ld    $t2, 0x1020($t9)
    ld    $a0, 0x1028($t9)
    nop
    ori   $zero, $zero, 0x7e57
    nop
    nop
    nop
    cache 0x19, 0($a0)
    nop
1:  b     1b
    nop
