# An MI interrupt pending (the test raises SP in MI_INTR) is enabled by an MTC0 of Status: the MTC0 is
# the interrupted instruction and runs again after ERET. A Cause write of 0 just before must keep the
# MI line. Results at 0xA0200000: +0 EPC, +8 Cause, +0x10 the address of the enabling MTC0, +0x18
# Status after the return, +0x20 the number of interrupts taken.
    .set noreorder
    .set noat
    .text
start:
    lui   $t0, 0xA020
    move  $s0, $zero
    mtc0  $zero, $12            # interrupts off
    mtc0  $zero, $11            # clears IP7 (Compare 0 matched the count at reset)
    lui   $t1, 0xA430
    li    $t2, 0x2              # MI_INTR_MASK: set SP; the line rises
    sw    $t2, 0xC($t1)
    la    $t4, enable
    sd    $t4, 0x10($t0)
    li    $t3, 0x401            # IM2 | IE
    mtc0  $zero, $13            # Cause = 0: the MI line is not the processor's to clear
enable:
    mtc0  $t3, $12
    mfc0  $t5, $12
    sd    $t5, 0x18($t0)
    sd    $s0, 0x20($t0)
done:
    beq   $zero, $zero, done
    nop

    .org 0x180
handler:
    addiu $s0, $s0, 1
    dmfc0 $k0, $14
    sd    $k0, 0($t0)
    mfc0  $k0, $13
    sd    $k0, 8($t0)
    lui   $k0, 0xA430
    li    $k1, 0x1              # MI_INTR_MASK: clear SP; the line falls
    sw    $k1, 0xC($k0)
    li    $k1, 0x2              # Status = EXL only: IE and IM2 come back only if the MTC0 runs again
    mtc0  $k1, $12
    eret
