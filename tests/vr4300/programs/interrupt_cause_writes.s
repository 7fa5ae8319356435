# Two writes of Cause with interrupts off, then every interrupt line enabled. The parameter block at
# 0x80001000 holds the two values written and the Compare offset: Compare = Count + offset, and a
# positive offset waits for the match (IP7) before the writes. Results at 0xA0200000: +0 Cause before
# the writes, +8 after the first, +0x10 after the second, +0x18 1 when the interrupt was taken and 2
# when not, +0x20 Cause in the handler, +0x28 EPC, +0x30 the address of the enabling MTC0.
    .set noreorder
    .set noat
    .text
start:
    lui   $t0, 0xA020
    lui   $t9, 0x8000
    mtc0  $zero, $12            # Status 0: BEV, ERL and EXL clear, interrupts off
    ld    $t1, 0x1000($t9)
    ld    $t2, 0x1008($t9)
    ld    $t3, 0x1010($t9)
    mfc0  $t4, $9
    addu  $t4, $t4, $t3
    mtc0  $t4, $11              # clears IP7 (the match with Compare 0 at reset)
    blez  $t3, write
    nop
wait:
    mfc0  $t4, $13
    andi  $t4, $t4, 0x8000
    beq   $t4, $zero, wait
    nop
write:
    mfc0  $t4, $13
    sd    $t4, 0($t0)
    mtc0  $t1, $13
    mfc0  $t4, $13
    sd    $t4, 8($t0)
    mtc0  $t2, $13
    mfc0  $t4, $13
    sd    $t4, 0x10($t0)
    la    $t5, enable
    sd    $t5, 0x30($t0)
    li    $t6, 0xFF01           # IM0-IM7 | IE
enable:
    mtc0  $t6, $12
    nop
    nop
    li    $t7, 2
    sd    $t7, 0x18($t0)
done:
    beq   $zero, $zero, done
    nop

    .org 0x180
handler:
    li    $k0, 1
    sd    $k0, 0x18($t0)
    mfc0  $k0, $13
    sd    $k0, 0x20($t0)
    dmfc0 $k0, $14
    sd    $k0, 0x28($t0)
idle:
    beq   $zero, $zero, idle    # EXL stays set: idles for good
    nop
