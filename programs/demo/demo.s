# load address: 0x80000400
# The demo cartridge's program. Every video field it draws a moving picture into a 320 x 240 frame
# buffer of 16-bit pixels with the processor, reads controller 1 through the PIF and moves a square with
# the stick and the D-pad (white while A is held, yellow otherwise), and keeps the audio interface fed
# with a 500 Hz square-wave tone at 31985 Hz.
#
# Lines 0-7 show the controller's 4-byte reply as 32 cells of 10 pixels, most significant bit first:
# buttons byte 0, buttons byte 1, stick x, stick y; a set bit is white, a clear one dark grey.
#
# RDRAM: program from 0x400, tone at 0x1E0000 (4 KB), PIF command block at 0x1F0000, two frame buffers at
# 0x200000 and 0x280000: each field is drawn into the one not shown and then handed to the VI, so a field
# never shows a half-drawn picture. Everything the program shares with a device is reached through
# uncached addresses.
    .set noreorder
    .set noat
    .include "demo/video_320x240.inc"
    .text
start:
    # Video: 320 x 237 visible lines of 5551 pixels from 0x200000.
    video_320x240 0x0020

    # Audio: 48681812 / (1521 + 1) = 31985 Hz.
    lui   $t0, 0xA450
    ori   $t1, $zero, 1521
    sw    $t1, 0x0010($t0)        # AI_DACRATE
    ori   $t1, $zero, 15
    sw    $t1, 0x0014($t0)        # AI_BITRATE

    # The tone: 1024 stereo frames, the same sample left and right, +/-8192 with a period of 64 frames.
    lui   $t0, 0xA01E
    or    $t1, $zero, $zero
    ori   $t2, $zero, 1024
fill_tone:
    andi  $t3, $t1, 32
    beqz  $t3, tone_low
    lui   $t4, 0xE000             # -8192 (delay slot: always)
    lui   $t4, 0x2000             # +8192
tone_low:
    srl   $t5, $t4, 16
    or    $t4, $t4, $t5
    sw    $t4, 0($t0)
    addiu $t0, $t0, 4
    addiu $t1, $t1, 1
    bne   $t1, $t2, fill_tone
    nop

    or    $s0, $zero, $zero       # field counter
    ori   $s1, $zero, 152         # square x
    ori   $s2, $zero, 112         # square y
    lui   $s4, 0xA028             # the frame buffer drawn next (the VI shows the other)

field:
    # Wait for the next field, then acknowledge it.
    lui   $t0, 0xA430
wait_field:
    lw    $t1, 0x0008($t0)        # MI_INTR
    andi  $t1, $t1, 0x08          # VI
    beqz  $t1, wait_field
    nop
    lui   $t0, 0xA440
    sw    $zero, 0x0010($t0)      # VI_V_CURRENT: clears the VI interrupt

    # Keep two tone buffers queued.
    lui   $t0, 0xA450
feed_tone:
    lw    $t1, 0x000C($t0)        # AI_STATUS
    bltz  $t1, tone_fed           # full
    nop
    lui   $t1, 0x001E
    sw    $t1, 0x0000($t0)        # AI_DRAM_ADDR
    ori   $t1, $zero, 4096
    sw    $t1, 0x0004($t0)        # AI_LEN: queues the buffer
    b     feed_tone
    nop
tone_fed:
    sw    $zero, 0x000C($t0)      # AI_STATUS: clears the AI interrupt

    # Controller 1: command 0x01 (buttons), 1 byte sent, 4 received, then the end mark.
    lui   $t9, 0xA01F
    li    $t0, 0x01040100
    sw    $t0, 0x0000($t9)
    ori   $t0, $zero, 0x00FE
    sw    $t0, 0x0004($t9)
    addiu $t1, $t9, 8
    addiu $t2, $t9, 60
clear_block:
    sw    $zero, 0($t1)
    addiu $t1, $t1, 4
    bne   $t1, $t2, clear_block
    nop
    ori   $t0, $zero, 1
    sw    $t0, 60($t9)            # control byte: run the commands
    lui   $t8, 0xA480             # SI
    lui   $t0, 0x001F
    lui   $t1, 0x1FC0
    ori   $t1, $t1, 0x07C0
    sw    $t0, 0x0000($t8)        # SI_DRAM_ADDR
    sw    $t1, 0x0010($t8)        # SI_PIF_ADDR_WR64B: the block to PIF RAM
si_write_wait:
    lw    $t2, 0x0018($t8)        # SI_STATUS
    andi  $t2, $t2, 0x0003        # DMA or I/O busy
    bnez  $t2, si_write_wait
    nop
    sw    $t0, 0x0000($t8)        # SI_DRAM_ADDR
    sw    $t1, 0x0004($t8)        # SI_PIF_ADDR_RD64B: PIF RAM with the reply back
si_read_wait:
    lw    $t2, 0x0018($t8)
    andi  $t2, $t2, 0x0003
    bnez  $t2, si_read_wait
    nop
    sw    $zero, 0x0018($t8)      # SI_STATUS: clears the SI interrupt
    lbu   $s3, 3($t9)             # buttons 0
    lbu   $t0, 4($t9)             # buttons 1
    sll   $s3, $s3, 8
    or    $s3, $s3, $t0
    lbu   $t0, 5($t9)             # stick x
    sll   $s3, $s3, 8
    or    $s3, $s3, $t0
    lbu   $t0, 6($t9)             # stick y
    sll   $s3, $s3, 8
    or    $s3, $s3, $t0

    # Move the square: a sixteenth of the stick, and 2 pixels per D-pad direction.
    lb    $t0, 5($t9)
    sra   $t0, $t0, 4
    addu  $s1, $s1, $t0
    lb    $t0, 6($t9)
    sra   $t0, $t0, 4
    subu  $s2, $s2, $t0           # up is positive on the stick, down on the screen
    srl   $t1, $s3, 24
    andi  $t2, $t1, 0x01          # D-pad right
    beqz  $t2, 1f
    nop
    addiu $s1, $s1, 2
1:  andi  $t2, $t1, 0x02          # D-pad left
    beqz  $t2, 2f
    nop
    addiu $s1, $s1, -2
2:  andi  $t2, $t1, 0x04          # D-pad down
    beqz  $t2, 3f
    nop
    addiu $s2, $s2, 2
3:  andi  $t2, $t1, 0x08          # D-pad up
    beqz  $t2, 4f
    nop
    addiu $s2, $s2, -2
4:  bgez  $s1, 5f                 # keep x in 0-304 and y in 8-224
    nop
    or    $s1, $zero, $zero
5:  slti  $t2, $s1, 305
    bnez  $t2, 6f
    nop
    ori   $s1, $zero, 304
6:  slti  $t2, $s2, 8
    beqz  $t2, 7f
    nop
    ori   $s2, $zero, 8
7:  slti  $t2, $s2, 225
    bnez  $t2, 8f
    nop
    ori   $s2, $zero, 224
8:
    # The picture, lines 8-239, two pixels per word: red runs with x and time, green with y and time,
    # blue is x XOR y.
    ori   $t7, $zero, 8           # line
    addiu $t6, $s4, 8 * 640
picture_line:
    or    $t5, $zero, $zero       # word in the line
picture_word:
    addu  $t0, $t5, $s0
    andi  $t0, $t0, 31
    sll   $t0, $t0, 11
    xor   $t2, $t5, $t7
    andi  $t2, $t2, 31
    sll   $t2, $t2, 1
    or    $t0, $t0, $t2
    addu  $t1, $t7, $s0
    andi  $t1, $t1, 31
    sll   $t1, $t1, 6
    or    $t0, $t0, $t1
    ori   $t0, $t0, 1
    sll   $t1, $t0, 16
    or    $t0, $t0, $t1
    sw    $t0, 0($t6)
    addiu $t6, $t6, 4
    addiu $t5, $t5, 1
    slti  $t1, $t5, 160
    bnez  $t1, picture_word
    nop
    addiu $t7, $t7, 1
    slti  $t1, $t7, 240
    bnez  $t1, picture_line
    nop

    # The square, 16 x 16 at (x rounded down to even, y).
    li    $t0, 0xFFC1FFC1         # yellow
    bgez  $s3, square_colour      # bit 31: A
    nop
    addiu $t0, $zero, -1          # white
square_colour:
    sll   $t1, $s2, 7
    sll   $t2, $s2, 9
    addu  $t1, $t1, $t2           # y x 640 bytes
    addu  $t6, $s4, $t1
    srl   $t2, $s1, 1
    sll   $t2, $t2, 2
    addu  $t6, $t6, $t2
    or    $t7, $zero, $zero
square_line:
    sw    $t0, 0($t6)
    sw    $t0, 4($t6)
    sw    $t0, 8($t6)
    sw    $t0, 12($t6)
    sw    $t0, 16($t6)
    sw    $t0, 20($t6)
    sw    $t0, 24($t6)
    sw    $t0, 28($t6)
    addiu $t6, $t6, 640
    addiu $t7, $t7, 1
    slti  $t1, $t7, 16
    bnez  $t1, square_line
    nop

    # The controller bar, lines 0-7.
    or    $t6, $s4, $zero
    or    $t7, $zero, $zero
bar_line:
    or    $t5, $zero, $zero       # cell
bar_cell:
    sllv  $t1, $s3, $t5           # the cell's bit to bit 31
    li    $t0, 0x21092109         # dark grey
    bgez  $t1, bar_colour
    nop
    addiu $t0, $zero, -1          # white
bar_colour:
    sw    $t0, 0($t6)
    sw    $t0, 4($t6)
    sw    $t0, 8($t6)
    sw    $t0, 12($t6)
    sw    $t0, 16($t6)
    addiu $t6, $t6, 20
    addiu $t5, $t5, 1
    slti  $t1, $t5, 32
    bnez  $t1, bar_cell
    nop
    addiu $t7, $t7, 1
    slti  $t1, $t7, 8
    bnez  $t1, bar_line
    nop

    # Show the finished picture from the next field on, and draw the following one into the other buffer.
    lui   $t0, 0xA440
    lui   $t1, 0x1FFF
    ori   $t1, $t1, 0xFFFF
    and   $t1, $s4, $t1
    sw    $t1, 0x0004($t0)        # VI_ORIGIN
    lui   $t1, 0x0008
    xor   $s4, $s4, $t1

    addiu $s0, $s0, 1
    j     field
    nop
