# A TLB miss while EXL is set: the refill handler's own load misses the TLB the first time it runs. That
# nested miss goes to the general vector and leaves EPC (the main program's load) unchanged; ERET then
# retries that load, and the second refill maps it. Each exception appends 32 bytes at 0xA0200000:
# vector (1 refill, 3 general), EPC, BadVAddr, Cause. 0xA0210000: +0 the loaded word, +8 the load's
# address, +0x10 the number of exceptions.
    .set noreorder
    .set noat
    .text
# 0x80000000 is both the entry and the 32-bit refill vector: $s5 is 0 only before main has run.
start:
    beq   $s5, $zero, main
    nop
    li    $k1, 1
    jal   record
    nop
    bne   $s4, $zero, map       # second time: map the page
    nop
    addiu $s4, $s4, 1
    lui   $k0, 0x0050
    lw    $k0, 0($k0)           # misses with EXL set
map:
    li    $k0, 0x4016           # PFN 0x100, uncached, dirty, valid
    mtc0  $k0, $2
    mtc0  $zero, $3
    mtc0  $zero, $0
    tlbwi
    eret

    .org 0x180
general:
    li    $k1, 3
    jal   record
    nop
    eret

record:
    sd    $k1, 0($s5)
    dmfc0 $k0, $14
    sd    $k0, 8($s5)
    dmfc0 $k0, $8
    sd    $k0, 16($s5)
    mfc0  $k0, $13
    sd    $k0, 24($s5)
    jr    $ra
    daddiu $s5, $s5, 32

main:
    lui   $s5, 0xA020
    lui   $s7, 0xA021
    move  $s4, $zero
    mtc0  $zero, $12
    mtc0  $zero, $10
    lui   $a0, 0x0040
    la    $t1, load
    sd    $t1, 8($s7)
load:
    lw    $v0, 0($a0)
    sw    $v0, 0($s7)
    lui   $t1, 0xA020
    dsubu $t1, $s5, $t1
    dsrl  $t1, $t1, 5
    sd    $t1, 0x10($s7)
done:
    beq   $zero, $zero, done
    nop
