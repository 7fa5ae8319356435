# Every floating-point operation over special operands (signed zeros, denormals, infinities, NaNs with
# payloads, halfway cases, the 2^31 and 2^63 edges), with Status.FR set. Results are stored one
# doubleword each (the whole destination register, or FCR31 compare bits) from 0xA0200000 on; the
# number of doublewords written is left at 0xA01FFFF8.
    .set noreorder
    .set noat
    .text

    .macro BIN op
    \op $f6, $f2, $f4
    sdc1  $f6, 0($s0)
    daddiu $s0, $s0, 8
    .endm
    .macro UN op
    \op $f6, $f2
    sdc1  $f6, 0($s0)
    daddiu $s0, $s0, 8
    .endm
    # FCR31 bit 23 of the compare, shifted into $t3
    .macro CMP op
    \op $f2, $f4
    cfc1  $t1, $31
    srl   $t1, $t1, 23
    andi  $t1, $t1, 1
    sll   $t3, $t3, 1
    or    $t3, $t3, $t1
    .endm

start:
    li    $t0, 0x24000000       # CU1 | FR
    mtc0  $t0, $12
    lui   $s0, 0xA020
    la    $s1, doubles
    la    $s2, singles
    move  $s3, $zero            # i
outer:
    move  $s4, $zero            # j
inner:
    # doubles[i] op doubles[j]
    dsll  $t1, $s3, 3
    daddu $t1, $t1, $s1
    ldc1  $f2, 0($t1)
    dsll  $t1, $s4, 3
    daddu $t1, $t1, $s1
    ldc1  $f4, 0($t1)
    BIN   add.d
    BIN   sub.d
    BIN   mul.d
    BIN   div.d
    move  $t3, $zero
    CMP   c.f.d
    CMP   c.un.d
    CMP   c.eq.d
    CMP   c.ueq.d
    CMP   c.olt.d
    CMP   c.ult.d
    CMP   c.ole.d
    CMP   c.ule.d
    CMP   c.sf.d
    CMP   c.ngle.d
    CMP   c.seq.d
    CMP   c.ngl.d
    CMP   c.lt.d
    CMP   c.nge.d
    CMP   c.le.d
    CMP   c.ngt.d
    # singles[i] op singles[j]
    dsll  $t1, $s3, 2
    daddu $t1, $t1, $s2
    lwc1  $f2, 0($t1)
    dsll  $t1, $s4, 2
    daddu $t1, $t1, $s2
    lwc1  $f4, 0($t1)
    BIN   add.s
    BIN   sub.s
    BIN   mul.s
    BIN   div.s
    CMP   c.un.s
    CMP   c.eq.s
    CMP   c.ueq.s
    CMP   c.olt.s
    CMP   c.ult.s
    CMP   c.ole.s
    CMP   c.ule.s
    CMP   c.ngt.s
    sd    $t3, 0($s0)
    daddiu $s0, $s0, 8
    addiu $s4, $s4, 1
    slti  $t1, $s4, 16
    bne   $t1, $zero, inner
    nop

    # unary operations on doubles[i], its bits also taken as a 64-bit integer
    dsll  $t1, $s3, 3
    daddu $t1, $t1, $s1
    ldc1  $f2, 0($t1)
    UN    sqrt.d
    UN    abs.d
    UN    neg.d
    UN    mov.d
    UN    cvt.s.d
    UN    cvt.w.d
    UN    cvt.l.d
    UN    round.w.d
    UN    trunc.w.d
    UN    ceil.w.d
    UN    floor.w.d
    UN    round.l.d
    UN    trunc.l.d
    UN    ceil.l.d
    UN    floor.l.d
    UN    cvt.s.l
    UN    cvt.d.l
    # unary operations on singles[i], its bits also taken as a 32-bit integer
    dsll  $t1, $s3, 2
    daddu $t1, $t1, $s2
    lwc1  $f2, 0($t1)
    UN    sqrt.s
    UN    abs.s
    UN    neg.s
    UN    mov.s
    UN    cvt.d.s
    UN    cvt.w.s
    UN    cvt.l.s
    UN    round.w.s
    UN    trunc.w.s
    UN    ceil.w.s
    UN    floor.w.s
    UN    round.l.s
    UN    trunc.l.s
    UN    ceil.l.s
    UN    floor.l.s
    UN    cvt.s.w
    UN    cvt.d.w

    addiu $s3, $s3, 1
    slti  $t1, $s3, 16
    bne   $t1, $zero, outer
    nop

    lui   $t1, 0xA020
    dsubu $t1, $s0, $t1
    dsrl  $t1, $t1, 3
    lui   $t2, 0xA020
    sd    $t1, -8($t2)
done:
    beq   $zero, $zero, done
    nop

    .align 3
doubles:
    .dword 0x0000000000000000, 0x8000000000000000, 0x0000000000000001, 0x800FFFFFFFFFFFFF
    .dword 0x0010000000000000, 0x3FF0000000000000, 0xBFF8000000000000, 0x4004000000000000
    .dword 0x41E0000000000000, 0xC1E0000000100000, 0x43E0000000000000, 0xC3E0000000000000
    .dword 0x7FF0000000000000, 0xFFF0000000000000, 0x7FF0000000000ABC, 0xFFF8000000012345
singles:
    .word 0x00000000, 0x80000000, 0x00000001, 0x807FFFFF, 0x00800000, 0x3F800000, 0xBFC00000, 0x40200000
    .word 0x4F000000, 0xCF000000, 0x5F000000, 0xDF000000, 0x7F800000, 0xFF800000, 0x7F800ABC, 0xFFC12345
