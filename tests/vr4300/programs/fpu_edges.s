# Floating-point edge cases, run once with Status.FR set (results at 0xA0200000) and once with it
# clear (at 0xA0200100), each result stored as the whole 64-bit destination register:
#   +0x00 ADD.S 1.5 + 2.25      +0x08 NEG.S 1.0           +0x10 CVT.W.S 2.5       +0x18 ROUND.W.S 3.5
#   +0x20 CEIL.W.D -0.5         +0x28 FLOOR.L.D -0.5      +0x30 TRUNC.W.S -1.7    +0x38 CVT.W.D 1e20
#   +0x40 FCR31 after C.LT.S NaN, 1 (CTC1 set bit 23 first)   +0x48 FCR31 after C.ULT.S NaN, 1
#   +0x50 f8 after ADD.W, an fmt ADD does not list (f8 held 0x1111222233334444)
#   +0x58 FCR31 after ADD.W   +0x60 CVT.D.S 1.5   +0x68 DIV.D 1 / 0   +0x70 SQRT.S 2.25   +0x78 MUL.D -2 x 3
#   +0x80 with FR clear only: MFC1 f1 after MTC1 f1 (f0 low half kept: +0x88 f0)
    .set noreorder
    .set noat
    .text
start:
    la    $gp, constants
    lui   $s0, 0xA020
    li    $t0, 0x24000000       # CU1 | FR
    jal   cases
    mtc0  $t0, $12
    lui   $s0, 0xA020
    ori   $s0, $s0, 0x100
    li    $t0, 0x20000000       # CU1 only
    jal   cases
    mtc0  $t0, $12
    # FR clear: odd registers are the upper half of the even one below.
    li    $t1, 0x13579BDF
    mtc1  $t1, $f0
    li    $t1, 0x2468ACE0
    mtc1  $t1, $f1
    mfc1  $t2, $f1
    sd    $t2, 0x80($s0)
    dmfc1 $t2, $f0
    sd    $t2, 0x88($s0)
done:
    beq   $zero, $zero, done
    nop

cases:
    lwc1  $f2, 0($gp)           # 1.5
    lwc1  $f4, 4($gp)           # 2.25
    add.s $f6, $f2, $f4
    sdc1  $f6, 0x00($s0)
    lwc1  $f2, 8($gp)           # 1.0
    neg.s $f6, $f2
    sdc1  $f6, 0x08($s0)
    lwc1  $f2, 12($gp)          # 2.5
    cvt.w.s $f6, $f2
    sdc1  $f6, 0x10($s0)
    lwc1  $f2, 16($gp)          # 3.5
    round.w.s $f6, $f2
    sdc1  $f6, 0x18($s0)
    ldc1  $f2, 24($gp)          # -0.5
    ceil.w.d $f6, $f2
    sdc1  $f6, 0x20($s0)
    floor.l.d $f6, $f2
    sdc1  $f6, 0x28($s0)
    lwc1  $f2, 20($gp)          # -1.7
    trunc.w.s $f6, $f2
    sdc1  $f6, 0x30($s0)
    ldc1  $f2, 32($gp)          # 1e20
    cvt.w.d $f6, $f2
    sdc1  $f6, 0x38($s0)
    lui   $t1, 0x0080
    ctc1  $t1, $31              # condition set
    lwc1  $f2, 40($gp)          # NaN
    lwc1  $f4, 8($gp)           # 1.0
    c.lt.s $f2, $f4
    cfc1  $t1, $31
    sd    $t1, 0x40($s0)
    ctc1  $zero, $31            # condition clear
    c.ult.s $f2, $f4
    cfc1  $t1, $31
    sd    $t1, 0x48($s0)
    ldc1  $f8, 48($gp)
    .word 0x46822200            # add.w $f8, $f4, $f2
    sdc1  $f8, 0x50($s0)
    cfc1  $t1, $31
    sd    $t1, 0x58($s0)
    lwc1  $f2, 0($gp)
    cvt.d.s $f6, $f2
    sdc1  $f6, 0x60($s0)
    ldc1  $f2, 56($gp)          # 1.0
    ldc1  $f4, 64($gp)          # +0
    div.d $f6, $f2, $f4
    sdc1  $f6, 0x68($s0)
    lwc1  $f2, 4($gp)
    sqrt.s $f6, $f2
    sdc1  $f6, 0x70($s0)
    ldc1  $f2, 72($gp)          # -2
    ldc1  $f4, 80($gp)          # 3
    mul.d $f6, $f2, $f4
    jr    $ra
    sdc1  $f6, 0x78($s0)

    .align 3
constants:
    .word 0x3FC00000, 0x40100000, 0x3F800000, 0x40200000    # 1.5 2.25 1.0 2.5
    .word 0x40600000, 0xBFD9999A                            # 3.5 -1.7
    .dword 0xBFE0000000000000                               # -0.5
    .dword 0x4415AF1D78B58C40                               # 1e20
    .word 0x7FC00000, 0                                     # NaN
    .dword 0x1111222233334444
    .dword 0x3FF0000000000000, 0x0000000000000000           # 1.0 +0
    .dword 0xC000000000000000, 0x4008000000000000           # -2 3
