# load address: 0x80000400
# A cartridge that shows the rasteriser's picture: the demo's video set-up with the frame buffer at
# 0x100000, then the picture list (tests/rdp/rdp_picture.h) through DP START and END, then it waits.
    .set noreorder
    .set noat
    .text
start:
    # Video: 320 x 237 visible lines of 5551 pixels from 0x100000.
    lui   $t0, 0xA440
    ori   $t1, $zero, 0x0002
    sw    $t1, 0x0000($t0)        # VI_STATUS: 16-bit pixels
    lui   $t1, 0x0010
    sw    $t1, 0x0004($t0)        # VI_ORIGIN
    ori   $t1, $zero, 320
    sw    $t1, 0x0008($t0)        # VI_WIDTH
    ori   $t1, $zero, 2
    sw    $t1, 0x000C($t0)        # VI_V_INTR
    li    $t1, 0x03E52239
    sw    $t1, 0x0014($t0)        # VI_BURST
    ori   $t1, $zero, 525
    sw    $t1, 0x0018($t0)        # VI_V_SYNC
    ori   $t1, $zero, 0x0C15
    sw    $t1, 0x001C($t0)        # VI_H_SYNC
    li    $t1, 0x0C150C15
    sw    $t1, 0x0020($t0)        # VI_LEAP
    li    $t1, 0x006C02EC
    sw    $t1, 0x0024($t0)        # VI_H_START
    li    $t1, 0x002501FF
    sw    $t1, 0x0028($t0)        # VI_V_START
    li    $t1, 0x000E0204
    sw    $t1, 0x002C($t0)        # VI_V_BURST
    ori   $t1, $zero, 0x0200
    sw    $t1, 0x0030($t0)        # VI_X_SCALE: 320 pixels across 640
    ori   $t1, $zero, 0x0400
    sw    $t1, 0x0034($t0)        # VI_Y_SCALE

    # The picture, drawn by the rasteriser inside the DP_END store.
    lui   $t2, 0xA410
    la    $t4, list
    lui   $t5, 0x1FFF
    ori   $t5, $t5, 0xFFFF
    and   $t4, $t4, $t5           # physical address
    sw    $t4, 0x0($t2)           # DP_START
    addiu $t4, $t4, list_end - list
    sw    $t4, 0x4($t2)           # DP_END
done:
    beq   $zero, $zero, done
    nop

    .include "rdp/programs/picture_list.inc"
