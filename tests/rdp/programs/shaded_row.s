# The processor sends the shaded-row list (shaded_row_list.inc) to the rasteriser: it marks pixel 8
# of the row, selects RDRAM as the command source through DP STATUS, announces the list through DP START
# and END, and polls MI_INTR until the full sync at its end raises the DP bit. Then it reads the row back
# uncached. Results at 0xA0300000 (words): +0 pixel 0, +4 pixel 7, +8 pixel 8, +0xC depth 0, +0x10
# depth 7.
    .set noreorder
    .set noat
    .include "rdp/programs/dp_send_list.inc"
    .text
start:
    mtc0  $zero, $12            # interrupts off: MI_INTR is polled
    lui   $t0, 0xA030           # results
    lui   $t9, 0xA010           # the colour image, uncached
    lui   $t8, 0xA020           # the depth image, uncached
    li    $t1, 0x5A5A5A5A
    sw    $t1, 32($t9)          # pixel 8: not covered, so it must stay so
    lui   $t2, 0xA410           # DP
    ori   $t3, $zero, 0x1
    sw    $t3, 0xC($t2)         # DP_STATUS: commands from RDRAM
    dp_send_list list, list_end   # drawn inside the DP_END store
    lui   $t1, 0xA430           # MI
wait:
    lw    $t6, 0x8($t1)         # MI_INTR
    andi  $t6, $t6, 0x20        # DP
    beqz  $t6, wait
    nop
    lw    $t6, 0($t9)           # pixel 0
    sw    $t6, 0x0($t0)
    lw    $t6, 28($t9)          # pixel 7
    sw    $t6, 0x4($t0)
    lw    $t6, 32($t9)          # pixel 8
    sw    $t6, 0x8($t0)
    lhu   $t6, 0($t8)           # depth 0
    sw    $t6, 0xC($t0)
    lhu   $t6, 14($t8)          # depth 7
    sw    $t6, 0x10($t0)
done:
    beq   $zero, $zero, done
    nop

    .include "rdp/programs/shaded_row_list.inc"
