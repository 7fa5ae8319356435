# An older instruction's data TLB exception overtakes the fetch TLB exception of the next word. Code runs
# mapped through TLB entry 0: virtual 0x0000-0x0FFF is physical 0 (valid, uncached), 0x1000-0x1FFF is
# physical 0x1000 but invalid. The load in the last word of the valid page misses the TLB while the
# fetch of the word after it hits the invalid page. Each exception appends 32 bytes at 0xA0200000:
# the vector taken (1 refill, 3 general), EPC, BadVAddr, Cause. 0xA0210000 receives the loaded word, and
# 0xA0210008 the number of exceptions.
    .set noreorder
    .set noat
    .text
# 0x80000000 is both the entry and the 32-bit refill vector: $s5 is 0 only before main has run.
start:
    beq   $s5, $zero, main
    nop
    # refill: map 0x00400000 to physical 0x100000 in entry 1
    li    $k1, 1
    sd    $k1, 0($s5)
    dmfc0 $k0, $14
    sd    $k0, 8($s5)
    dmfc0 $k0, $8
    sd    $k0, 16($s5)
    mfc0  $k0, $13
    sd    $k0, 24($s5)
    daddiu $s5, $s5, 32
    li    $k0, 0x4016
    mtc0  $k0, $2
    mtc0  $zero, $3
    li    $k0, 1
    mtc0  $k0, $0
    tlbwi
    eret

    .org 0x180
general:
    # make the odd page of entry 0 valid
    li    $k1, 3
    sd    $k1, 0($s5)
    dmfc0 $k0, $14
    sd    $k0, 8($s5)
    dmfc0 $k0, $8
    sd    $k0, 16($s5)
    mfc0  $k0, $13
    sd    $k0, 24($s5)
    daddiu $s5, $s5, 32
    li    $k0, 0x16
    mtc0  $k0, $2
    li    $k0, 0x56
    mtc0  $k0, $3
    mtc0  $zero, $0
    tlbwi
    eret

main:
    lui   $s5, 0xA020
    lui   $s7, 0xA021
    mtc0  $zero, $12            # kernel mode, BEV and EXL clear
    mtc0  $zero, $5
    mtc0  $zero, $10            # VPN2 0, ASID 0
    li    $t0, 0x16             # PFN 0, uncached, dirty, valid
    mtc0  $t0, $2
    li    $t0, 0x54             # PFN 1, uncached, dirty, not valid
    mtc0  $t0, $3
    mtc0  $zero, $0
    tlbwi
    lui   $a0, 0x0040
    li    $t0, 0x0FF8
    jr    $t0
    nop

    .org 0xFF8
    nop
    lw    $v0, 0($a0)           # 0x0FFC: the last word of the valid page
    sw    $v0, 0($s7)           # 0x1000: the first word of the invalid page
    la    $t0, finish
    jr    $t0
    nop

finish:
    lui   $t0, 0xA020
    dsubu $t0, $s5, $t0
    dsrl  $t0, $t0, 5
    sd    $t0, 8($s7)
done:
    beq   $zero, $zero, done
    nop
