# Exceptions of instructions in branch delay slots: a coprocessor-unusable add.s and a load that misses
# the TLB. Each exception appends 24 bytes at 0xA0200000 (vector: 1 refill, 3 general; EPC; Cause) and
# resumes at the address in $s6. 0xA0210000: +0 and +8 the addresses of the two branches.
    .set noreorder
    .set noat
    .text
# 0x80000000 is both the entry and the 32-bit refill vector: $s5 is 0 only before main has run.
start:
    beq   $s5, $zero, main
    nop
    b     record
    li    $k1, 1

    .org 0x180
general:
    li    $k1, 3
record:
    sd    $k1, 0($s5)
    dmfc0 $k0, $14
    sd    $k0, 8($s5)
    mfc0  $k0, $13
    sd    $k0, 16($s5)
    daddiu $s5, $s5, 24
    dmtc0 $s6, $14
    eret

main:
    lui   $s5, 0xA020
    lui   $s7, 0xA021
    li    $t0, 0x04000000       # FR, CU1 clear, BEV clear
    mtc0  $t0, $12
    mtc0  $zero, $10
    lui   $a0, 0x0040
    la    $s6, next1
    la    $t1, br1
    sd    $t1, 0($s7)
br1:
    b     next1
    add.s $f0, $f0, $f0
next1:
    la    $s6, next2
    la    $t1, br2
    sd    $t1, 8($s7)
br2:
    b     next2
    lw    $v0, 0($a0)
next2:
done:
    beq   $zero, $zero, done
    nop
