# load address: 0x80000400
# A cartridge that shows a texture drawn by the rasteriser: the demo's video set-up with the frame
# buffer at 0x100000; a 32 x 32 RGBA16 texture written at 0x300000 with texel (s, t) = fields (s, t,
# (s + t) & 31, 1); then one list that copies it 1:1 to (0, 0) in copy mode and draws it twice as large,
# point-sampled, at (64, 0) in one-cycle mode. Then it waits.
    .set noreorder
    .set noat
    .include "rdp/programs/dp_send_list.inc"
    .include "demo/video_320x240.inc"
    .text
start:
    # Video: 320 x 237 visible lines of 5551 pixels from 0x100000.
    video_320x240 0x0010

    # The texture, written uncached so that the rasteriser finds it in RDRAM.
    lui   $t2, 0xA030             # texel address
    move  $t3, $zero              # t
row:
    move  $t4, $zero              # s
texel:
    sll   $t5, $t4, 11            # red: s
    sll   $t6, $t3, 6             # green: t
    or    $t5, $t5, $t6
    addu  $t6, $t4, $t3
    andi  $t6, $t6, 31
    sll   $t6, $t6, 1             # blue: (s + t) & 31
    or    $t5, $t5, $t6
    ori   $t5, $t5, 1             # opaque
    sh    $t5, 0($t2)
    addiu $t2, $t2, 2
    addiu $t4, $t4, 1
    slti  $t6, $t4, 32
    bne   $t6, $zero, texel
    nop
    addiu $t3, $t3, 1
    slti  $t6, $t3, 32
    bne   $t6, $zero, row
    nop

    # The list, drawn by the rasteriser inside the DP_END store.
    dp_send_list list, list_end
done:
    beq   $zero, $zero, done
    nop

    .align 3
list:
    .word 0x3F10013F, 0x00100000  # colour image: RGBA, 16-bit, 320 wide, at 0x100000
    .word 0x2D000000, 0x005003C0  # scissor (0, 0)-(320.0, 240.0)
    .word 0x3D10001F, 0x00300000  # texture image: 16-bit, 32 wide, at 0x300000
    .word 0x35101000, 0x00000000  # tile 0: RGBA16, line 8
    .word 0x34000000, 0x0007C07C  # load tile: 32 x 32
    .word 0x2F200000, 0x00000000  # copy mode
    .word 0x2407C07C, 0x00000000, 0x00000000, 0x10000400  # texture rectangle (0, 0)-(31.0, 31.0), DsDx 4.0
    .word 0x2F000CF0, 0x00000000  # one-cycle, point-sampled, bilerp in both cycles, dither off
    .word 0x3C8FFF1F, 0x88FCF279  # combine: add = texel 0
    .word 0x24200100, 0x00100000, 0x00000000, 0x02000200  # texture rectangle (64, 0)-(128.0, 64.0), steps 0.5
    .word 0x29000000, 0x00000000  # sync full
list_end:
