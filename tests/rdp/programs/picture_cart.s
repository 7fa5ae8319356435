# load address: 0x80000400
# A cartridge that shows the rasteriser's picture: the demo's video set-up with the frame buffer at
# 0x100000, then the picture list (tests/rdp/rdp_picture.h) through DP START and END, then it waits.
    .set noreorder
    .set noat
    .include "rdp/programs/dp_send_list.inc"
    .include "demo/video_320x240.inc"
    .text
start:
    # Video: 320 x 237 visible lines of 5551 pixels from 0x100000.
    video_320x240 0x0010

    # The picture, drawn by the rasteriser inside the DP_END store.
    dp_send_list list, list_end
done:
    beq   $zero, $zero, done
    nop

    .include "rdp/programs/picture_list.inc"
