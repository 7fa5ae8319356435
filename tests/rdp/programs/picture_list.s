# The processor sends the picture list (tests/rdp/rdp_picture.h) to the rasteriser: it enables the DP
# interrupt in MI_INTR_MASK, announces the list through DP START and END, and records what the full sync
# at its end leaves, then acknowledges the interrupt through MI_MODE. The list lies in the program image,
# which the rasteriser reads from RDRAM directly. Results at 0xA0200000: +0 MI_INTR, +8 Cause, +0x10 DP
# STATUS, +0x18 DP CURRENT, +0x20 DP END, +0x28 MI_INTR and +0x30 Cause after the acknowledgement.
    .set noreorder
    .set noat
    .include "rdp/programs/dp_send_list.inc"
    .text
start:
    mtc0  $zero, $12            # interrupts off: the line is only looked at
    lui   $t0, 0xA020           # results
    lui   $t1, 0xA430           # MI
    li    $t3, 0x800            # MI_INTR_MASK: set DP
    sw    $t3, 0xC($t1)
    dp_send_list list, list_end   # drawn inside the DP_END store
    lw    $t6, 0x8($t1)         # MI_INTR
    sd    $t6, 0x00($t0)
    mfc0  $t6, $13              # Cause
    sd    $t6, 0x08($t0)
    lw    $t6, 0xC($t2)         # DP_STATUS
    sd    $t6, 0x10($t0)
    lw    $t6, 0x8($t2)         # DP_CURRENT
    sd    $t6, 0x18($t0)
    lw    $t6, 0x4($t2)         # DP_END
    sd    $t6, 0x20($t0)
    li    $t3, 0x800            # MI_MODE: clear the DP interrupt
    sw    $t3, 0x0($t1)
    lw    $t6, 0x8($t1)         # MI_INTR
    sd    $t6, 0x28($t0)
    nop
    mfc0  $t6, $13              # Cause
    sd    $t6, 0x30($t0)
done:
    beq   $zero, $zero, done
    nop

    .include "rdp/programs/picture_list.inc"
