# A floating-point instruction with Status.CU1 clear. Results at 0xA0200000: +0 Cause, +8 EPC, +0x10
# the address of the add.s, +0x18 f4 as the handler sees it (the add.s must not have executed).
    .set noreorder
    .set noat
    .text
start:
    lui   $t0, 0xA020
    li    $t1, 0x24000000       # CU1 and FR: give f4 a known value first
    mtc0  $t1, $12
    li    $t1, 0x12345678
    dmtc1 $t1, $f4
    lui   $t1, 0x3F80
    mtc1  $t1, $f2
    mtc1  $t1, $f6
    li    $t1, 0x04000000       # FR only: CU1 clear
    mtc0  $t1, $12
    la    $t2, fault
    sd    $t2, 0x10($t0)
fault:
    add.s $f4, $f2, $f6
    nop
done1:
    beq   $zero, $zero, done1
    nop

    .org 0x180
handler:
    mfc0  $t1, $13
    sd    $t1, 0($t0)
    dmfc0 $t1, $14
    sd    $t1, 8($t0)
    li    $t1, 0x24000002       # CU1 on again (EXL kept) to read f4
    mtc0  $t1, $12
    dmfc1 $t1, $f4
    sd    $t1, 0x18($t0)
done:
    beq   $zero, $zero, done
    nop
