# load address: 0x80000400
# Reads block 0 of 64DD track 158 (85 sectors of 216 bytes) into RDRAM 0x100000 by PI DMA from the
# drive's sector buffer, then saves those 18,360 bytes to SRAM offset 0 by PI DMA, then waits forever.
    .set noreorder
    .set noat
    .text
start:
    lui   $s1, 0xA500             # 64DD registers at 0x05000500
    lui   $s2, 0xA460             # PI registers
    lui   $t0, 0x009E
    sw    $t0, 0x0500($s1)        # data: track 158
    lui   $t0, 0x0001
    ori   $t0, $t0, 0x0001
    sw    $t0, 0x0508($s1)        # command: seek for read
    lui   $t1, 0x0200             # mechanical interrupt
wait_seek:
    lw    $t0, 0x0508($s1)        # status
    and   $t0, $t0, $t1
    beqz  $t0, wait_seek
    nop
    lui   $t0, 0x0100
    sw    $t0, 0x0510($s1)        # buffer manager: acknowledge the seek
    lui   $a0, 0x0010             # RDRAM destination
    jal   dd_read_block
    li    $a1, 216

    lui   $t0, 0x0010
    sw    $t0, 0x0000($s2)        # PI_DRAM_ADDR: the block
    lui   $t0, 0x0800
    sw    $t0, 0x0004($s2)        # PI_CART_ADDR: SRAM offset 0
    li    $t0, 18359
    jal   pi_dma
    sw    $t0, 0x0008($s2)        # PI_RD_LEN: 18,360 bytes, RDRAM to cartridge
done:
    j     done
    nop

# Waits for the PI DMA under way and acknowledges its interrupt.
pi_dma:
    lw    $t0, 0x0010($s2)        # PI_STATUS
    andi  $t0, $t0, 0x0001
    bnez  $t0, pi_dma
    nop
    li    $t0, 0x2
    jr    $ra
    sw    $t0, 0x0010($s2)

    .include "periph/dd/programs/read_block.inc"
