# Cycles of floating-point operations: Count (one tick per two cycles) around eight copies of each
# operation, and around eight NOPs, on the second pass through the loop so the code is in the
# instruction cache. Results at 0xA0200000, one doubleword of Count ticks each: NOPs, ADD.S, MUL.D,
# DIV.D, SQRT.S, CVT.S.D, NEG.S.
    .set noreorder
    .set noat
    .text
start:
    li    $t0, 0x24000000       # CU1 | FR
    mtc0  $t0, $12
    lui   $t1, 0x3F80
    mtc1  $t1, $f2
    mtc1  $t1, $f4
    dmtc1 $zero, $f6
    lui   $s0, 0xA020
    li    $s1, 2                # passes
pass:
    mfc0  $t1, $9
    nop; nop; nop; nop; nop; nop; nop; nop
    mfc0  $t2, $9
    mfc0  $t3, $9
    add.s $f8, $f2, $f4; add.s $f8, $f2, $f4; add.s $f8, $f2, $f4; add.s $f8, $f2, $f4
    add.s $f8, $f2, $f4; add.s $f8, $f2, $f4; add.s $f8, $f2, $f4; add.s $f8, $f2, $f4
    mfc0  $t4, $9
    mfc0  $t5, $9
    mul.d $f8, $f6, $f6; mul.d $f8, $f6, $f6; mul.d $f8, $f6, $f6; mul.d $f8, $f6, $f6
    mul.d $f8, $f6, $f6; mul.d $f8, $f6, $f6; mul.d $f8, $f6, $f6; mul.d $f8, $f6, $f6
    mfc0  $t6, $9
    mfc0  $t7, $9
    div.d $f8, $f6, $f6; div.d $f8, $f6, $f6; div.d $f8, $f6, $f6; div.d $f8, $f6, $f6
    div.d $f8, $f6, $f6; div.d $f8, $f6, $f6; div.d $f8, $f6, $f6; div.d $f8, $f6, $f6
    mfc0  $t8, $9
    mfc0  $t9, $9
    sqrt.s $f8, $f2; sqrt.s $f8, $f2; sqrt.s $f8, $f2; sqrt.s $f8, $f2
    sqrt.s $f8, $f2; sqrt.s $f8, $f2; sqrt.s $f8, $f2; sqrt.s $f8, $f2
    mfc0  $a0, $9
    mfc0  $a1, $9
    cvt.s.d $f8, $f6; cvt.s.d $f8, $f6; cvt.s.d $f8, $f6; cvt.s.d $f8, $f6
    cvt.s.d $f8, $f6; cvt.s.d $f8, $f6; cvt.s.d $f8, $f6; cvt.s.d $f8, $f6
    mfc0  $a2, $9
    mfc0  $a3, $9
    neg.s $f8, $f2; neg.s $f8, $f2; neg.s $f8, $f2; neg.s $f8, $f2
    neg.s $f8, $f2; neg.s $f8, $f2; neg.s $f8, $f2; neg.s $f8, $f2
    mfc0  $v0, $9
    addiu $s1, $s1, -1
    bne   $s1, $zero, pass
    nop
    subu  $t1, $t2, $t1
    sd    $t1, 0x00($s0)
    subu  $t1, $t4, $t3
    sd    $t1, 0x08($s0)
    subu  $t1, $t6, $t5
    sd    $t1, 0x10($s0)
    subu  $t1, $t8, $t7
    sd    $t1, 0x18($s0)
    subu  $t1, $a0, $t9
    sd    $t1, 0x20($s0)
    subu  $t1, $a2, $a1
    sd    $t1, 0x28($s0)
    subu  $t1, $v0, $a3
    sd    $t1, 0x30($s0)
done:
    beq   $zero, $zero, done
    nop
