# Drives the 64DD from the processor. Results at 0xA0200000.
#  1. With Status IE | IM3 it seeks track 158 and waits for the drive's interrupt; the handler stores
#     Cause at +0x8, acknowledges the seek through the buffer-manager control (0x01000000) and stores
#     Cause again at +0x10; +0x0 counts the interrupts taken.
#  2. With interrupts off it starts block 0 and moves its 85 sectors of 216 bytes into RDRAM 0x300000 by
#     PI DMA from the sector buffer, waiting for the data request before each one.
#  3. It calls the routine at the start of the IPL ROM, which stores its marker at +0x20.
    .set noreorder
    .set noat
    .text
start:
    lui   $s0, 0xA020             # results
    lui   $s1, 0xA500             # 64DD registers at 0x05000500
    mtc0  $zero, $12              # interrupts off
    mtc0  $zero, $11              # clears IP7 (Compare 0 matched the count at reset)
    mtc0  $zero, $13
    li    $t0, 0x801              # IM3 | IE
    mtc0  $t0, $12

    lui   $t0, 0x009E
    sw    $t0, 0x0500($s1)        # data: track 158
    lui   $t0, 0x0001
    ori   $t0, $t0, 0x0001
    sw    $t0, 0x0508($s1)        # command: seek for read
wait_seek:
    ld    $t0, 0x0($s0)
    beqz  $t0, wait_seek
    nop

    mtc0  $zero, $12              # interrupts off
    lui   $a0, 0x0030             # RDRAM destination
    jal   dd_read_block
    li    $a1, 216

    lui   $t9, 0xA600
    jalr  $t9                     # the IPL ROM's routine
    nop
done:
    beq   $zero, $zero, done
    nop

    .include "periph/dd/programs/read_block.inc"

    .org 0x180
handler:
    mfc0  $k0, $13
    sd    $k0, 0x8($s0)
    lui   $k1, 0x0100
    sw    $k1, 0x0510($s1)        # buffer manager: acknowledge the mechanical interrupt
    lw    $k1, 0x0508($s1)        # status, read back once the write has landed
    mfc0  $k0, $13
    sd    $k0, 0x10($s0)
    ld    $k0, 0x0($s0)
    daddiu $k0, $k0, 1
    sd    $k0, 0x0($s0)
    eret
