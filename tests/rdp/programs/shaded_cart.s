# load address: 0x80000400
# A cartridge that shows a shaded rectangle through the video interface: a 32-bit 320-wide frame at
# 0x100000 filled grey by the rasteriser, then in one-cycle mode a 256 x 16 shaded triangle at (0, 0)
# with red 0 + 1.0 a pixel, green 0 + 1.0 a line and blue 128, so that pixel (x, y) shows (x, y, 128).
    .set noreorder
    .set noat
    .include "rdp/programs/dp_send_list.inc"
    .include "demo/video_320x240.inc"
    .text
start:
    video_320x240 0x0010
    ori   $t1, $zero, 0x0003
    sw    $t1, 0x0000($t0)        # VI_STATUS: 32-bit pixels

    dp_send_list list, list_end   # drawn inside the DP_END store
done:
    beq   $zero, $zero, done
    nop

    .align 3
list:
    .word 0x3F18013F, 0x00100000    # colour image: 32-bit, 320 wide, at 0x100000
    .word 0x2D000000, 0x005003C0    # scissor (0, 0)-(320.0, 240.0)
    .word 0x2F300000, 0x00000000    # fill mode
    .word 0x37000000, 0x404040FF    # fill colour grey
    .word 0x364FC3BC, 0x00000000    # fill rectangle (0, 0)-(319.0, 239.0)
    .word 0x2F0000F0, 0x00000000    # one-cycle, dither off
    .word 0x3C8FFF1F, 0x88FFFF3C    # combine: the shade colour and alpha, added alone
    .word 0x0C800040, 0x00400000, 0x01000000, 0x00000000    # YL 16.0, YM 16.0, YH 0; XL 256.0
    .word 0x00000000, 0x00000000, 0x01000000, 0x00000000    # XH 0, XM 256.0, no slopes
    .word 0x00000000, 0x008000FF, 0x00010000, 0x00000000    # integers: R, G; B 128, A 255; DrDx 1.0
    .word 0x00000000, 0x00000000, 0x00000000, 0x00000000    # fractions
    .word 0x00000001, 0x00000000, 0x00000001, 0x00000000    # integers: DgDe 1.0; DgDy 1.0
    .word 0x00000000, 0x00000000, 0x00000000, 0x00000000    # fractions
    .word 0x29000000, 0x00000000    # sync full
list_end:
