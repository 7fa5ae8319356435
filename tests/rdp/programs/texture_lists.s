# The processor sends two textured lists to the rasteriser, each ending in a full sync, and waits for the
# DP interrupt after each (acknowledging it through MI_MODE); then it reads the pixels back uncached.
# The first list loads a 16-entry palette and eight colour-index nibbles (as 8-bit texels) and draws
# them as a 4-bit colour-index tile in one line of a 16-bit image at 0x100000; the second filters an
# I8 2 x 2 quad at its exact centre with `mid_texel` into a 32-bit image at 0x180000. The lists and their
# texels lie in the program image, which the rasteriser reads from RDRAM directly. Results at
# 0xA0200000: +0 and +8 the 16-bit line's eight pixels, +0x10 the 32-bit pixel, +0x18 MI_INTR after the
# last acknowledgement.
    .set noreorder
    .set noat
    .text
start:
    mtc0  $zero, $12            # interrupts off
    lui   $t0, 0xA020           # results
    lui   $t1, 0xA430           # MI
    lui   $t2, 0xA410           # DP
    lui   $t5, 0x1FFF
    ori   $t5, $t5, 0xFFFF      # virtual to physical
    la    $t4, palette_list
    and   $t4, $t4, $t5
    sw    $t4, 0x0($t2)         # DP_START
    addiu $t4, $t4, palette_list_end - palette_list
    sw    $t4, 0x4($t2)         # DP_END
    jal   wait_for_sync
    nop
    la    $t4, mid_texel_list
    and   $t4, $t4, $t5
    sw    $t4, 0x0($t2)
    addiu $t4, $t4, mid_texel_list_end - mid_texel_list
    sw    $t4, 0x4($t2)
    jal   wait_for_sync
    nop
    lui   $t6, 0xA010           # the 16-bit line, uncached
    ld    $t7, 0x0($t6)
    sd    $t7, 0x00($t0)
    ld    $t7, 0x8($t6)
    sd    $t7, 0x08($t0)
    lui   $t6, 0xA018           # the 32-bit pixel
    lwu   $t7, 0x0($t6)
    sd    $t7, 0x10($t0)
    lw    $t7, 0x8($t1)         # MI_INTR
    sd    $t7, 0x18($t0)
done:
    beq   $zero, $zero, done
    nop

# Polls MI_INTR until the DP bit is set, then clears it through MI_MODE.
wait_for_sync:
    lw    $t7, 0x8($t1)
    andi  $t7, $t7, 0x20
    beq   $t7, $zero, wait_for_sync
    nop
    li    $t7, 0x800
    jr    $ra
    sw    $t7, 0x0($t1)         # MI_MODE: clear the DP interrupt

    .align 3
palette_list:
    .word 0x3F10013F, 0x00100000                    # colour image: RGBA, 16-bit, 320 wide, at 0x100000
    .word 0x2D000000, 0x005003C0                    # scissor (0, 0)-(320.0, 240.0)
    .word 0x3D10000F, palette - 0x80000000          # texture image: 16-bit, 16 wide
    .word 0x35000100, 0x07000000                    # tile 7: 4-bit, TMEM word 0x100, line 0
    .word 0x30000000, 0x0703C000                    # load TLUT: 16 entries
    .word 0x3D080003, nibbles - 0x80000000          # texture image: 8-bit, 4 wide
    .word 0x35080200, 0x06000000                    # tile 6: 8-bit, line 1
    .word 0x34000000, 0x0600C000                    # load tile: 4 bytes
    .word 0x35400200, 0x00000000                    # tile 0: colour index, 4-bit, line 1
    .word 0x32000000, 0x0001C000                    # tile 0 size: 8 texels
    .word 0x2F008CF0, 0x00000000                    # one-cycle, TLUT, bilerp in both cycles, dither off
    .word 0x3C8FFF1F, 0x88FCF279                    # combine: add = texel 0 (both cycles), no products
    .word 0x24020004, 0x00000000, 0x00000000, 0x04000400  # texture rectangle (0, 0)-(8.0, 1.0)
    .word 0x29000000, 0x00000000                    # sync full
palette_list_end:

mid_texel_list:
    .word 0x3F18013F, 0x00180000                    # colour image: RGBA, 32-bit, 320 wide, at 0x180000
    .word 0x3D080007, quad - 0x80000000             # texture image: 8-bit, 8 wide
    .word 0x35880200, 0x00000000                    # tile 0: I, 8-bit, line 1
    .word 0x34000000, 0x0001C004                    # load tile: 8 x 2
    .word 0x32000000, 0x00004004                    # tile 0 size: 2 x 2
    .word 0x2F003CF0, 0x00000000                    # one-cycle, 2 x 2, mid-texel, bilerp, dither off
    .word 0x24010010, 0x00000000, 0x00100010, 0x04000400  # texture rectangle (0, 0)-(4.0, 4.0), S = T = 0.5
    .word 0x29000000, 0x00000000                    # sync full
mid_texel_list_end:

    .align 3
palette:                                            # entry k = 0x2108 + 0x0842 k
    .half 0x2108, 0x294A, 0x318C, 0x39CE, 0x4210, 0x4A52, 0x5294, 0x5AD6
    .half 0x6318, 0x6B5A, 0x739C, 0x7BDE, 0x8420, 0x8C62, 0x94A4, 0x9CE6
nibbles:
    .byte 0x3A, 0xF0, 0x12, 0x7C
    .align 3
quad:
    .byte 0, 0, 0, 0, 0, 0, 0, 0
    .byte 0, 255, 0, 0, 0, 0, 0, 0
