# load address: 0x80000400
# Saves 16 bytes to SRAM offset 0x100 by PI DMA (RDRAM to cartridge domain 2), then waits forever.
    .set noreorder
    .set noat
    .text
start:
    lui   $t1, 0xA460             # PI registers
    la    $t0, save_data
    lui   $t2, 0x1FFF
    ori   $t2, $t2, 0xFFFF
    and   $t0, $t0, $t2
    sw    $t0, 0x0000($t1)        # PI_DRAM_ADDR
    lui   $t0, 0x0800
    ori   $t0, $t0, 0x0100
    sw    $t0, 0x0004($t1)        # PI_CART_ADDR: SRAM offset 0x100
    ori   $t0, $zero, 15
    sw    $t0, 0x0008($t1)        # PI_RD_LEN: 16 bytes, RDRAM to cartridge
wait_dma:
    lw    $t0, 0x0010($t1)        # PI_STATUS
    andi  $t0, $t0, 0x0001
    bnez  $t0, wait_dma
    nop
    ori   $t0, $zero, 0x0002
    sw    $t0, 0x0010($t1)        # acknowledge the PI interrupt
done:
    j     done
    nop

    .align 3
save_data:
    .ascii "ORVEX SRAM SAVE!"
