# A Compare interrupt taken from an idle loop. Results (uncached, at 0xA0200000): +0 Cause as MFC0
# reads it, +8 EPC, +0x10 the address of the idle branch.
    .set noreorder
    .set noat
    .text
start:
    lui   $t0, 0xA020
    mtc0  $zero, $12            # Status 0: BEV, ERL and EXL clear, interrupts off
    la    $t2, idle
    sd    $t2, 0x10($t0)
    mfc0  $t1, $9
    addiu $t1, $t1, 40
    mtc0  $t1, $11              # Compare = Count + 40 (clears IP7)
    li    $t1, 0x8001           # IM7 | IE
    mtc0  $t1, $12
idle:
    beq   $zero, $zero, idle
    nop

    .org 0x180
handler:
    mfc0  $t1, $13
    sd    $t1, 0($t0)
    dmfc0 $t1, $14
    sd    $t1, 8($t0)
done:
    beq   $zero, $zero, done    # EXL stays set: idles for good
    nop
