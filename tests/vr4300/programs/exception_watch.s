# Watch exceptions on the physical doubleword 0x300000: WatchLo bit 0 traps loads, bit 1 stores; an
# access of the other kind, or to the next doubleword, does not trap. The handler counts, records EPC
# (+0) and Cause (+8) in 16 bytes at 0xA0200000 per exception, clears WatchLo and returns, so the access
# runs again. 0xA0210000: +0 the value of the watched load, +8/+0x10 the addresses of the trapping load
# and store, +0x18 the number of exceptions.
    .set noreorder
    .set noat
    .text
start:
    lui   $s5, 0xA020
    lui   $s7, 0xA021
    move  $s0, $zero
    mtc0  $zero, $12
    lui   $a0, 0xA030           # physical 0x300000, uncached
    li    $v1, 0x11112222
    li    $t1, 0x00300001       # watch loads
    mtc0  $t1, $18
    sw    $v1, 4($a0)           # a store: no trap
    lw    $v0, 8($a0)           # the next doubleword: no trap
    la    $t1, wload
    sd    $t1, 8($s7)
wload:
    lw    $v0, 4($a0)
    sd    $v0, 0($s7)
    li    $t1, 0x00300002       # watch stores
    mtc0  $t1, $18
    lw    $v0, 0($a0)           # a load: no trap
    la    $t1, wstore
    sd    $t1, 0x10($s7)
wstore:
    sw    $v1, 0($a0)
    sd    $s0, 0x18($s7)
done:
    beq   $zero, $zero, done
    nop

    .org 0x180
handler:
    addiu $s0, $s0, 1
    dmfc0 $k0, $14
    sd    $k0, 0($s5)
    mfc0  $k0, $13
    sd    $k0, 8($s5)
    daddiu $s5, $s5, 16
    mtc0  $zero, $18
    eret
