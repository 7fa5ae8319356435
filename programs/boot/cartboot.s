# load address: 0xA4000040
# The boot code of the project's own test cartridges (cartridge bytes 0x40 on, run from DMEM): marks every
# cache line invalid, copies 1 MB of the program from cartridge offset 0x1000 to the entry point in the
# header by PI DMA, waits for the DMA and jumps to the program. The cartridge builder patches the last
# four bytes of the block so that the boot chip is recognised as the common one.
    .set noreorder
    .set noat
    .text
start:
    mtc0  $zero, $28              # TagLo: invalid line
    mtc0  $zero, $29              # TagHi
    lui   $t0, 0x8000
    ori   $t1, $zero, 0x4000      # instruction cache: 16 KB of 32-byte lines
    addu  $t1, $t0, $t1
invalidate_icache:
    cache 8, 0($t0)               # Index_Store_Tag, instruction cache
    addiu $t0, $t0, 32
    bne   $t0, $t1, invalidate_icache
    nop
    lui   $t0, 0x8000
    ori   $t1, $zero, 0x2000      # data cache: 8 KB of 16-byte lines
    addu  $t1, $t0, $t1
invalidate_dcache:
    cache 9, 0($t0)               # Index_Store_Tag, data cache
    addiu $t0, $t0, 16
    bne   $t0, $t1, invalidate_dcache
    nop

    lui   $t3, 0xA400
    lw    $t4, 0x0008($t3)        # header word 2: the entry point
    lui   $t2, 0xA460             # PI registers
    lui   $t0, 0x00FF
    ori   $t0, $t0, 0xFFFF
    and   $t0, $t4, $t0
    sw    $t0, 0x0000($t2)        # PI_DRAM_ADDR
    lui   $t0, 0x1000
    ori   $t0, $t0, 0x1000
    sw    $t0, 0x0004($t2)        # PI_CART_ADDR: the program
    lui   $t0, 0x000F
    ori   $t0, $t0, 0xFFFF
    sw    $t0, 0x000C($t2)        # PI_WR_LEN: 1 MB, cartridge to RDRAM
wait_dma:
    lw    $t0, 0x0010($t2)        # PI_STATUS
    andi  $t0, $t0, 0x0001        # DMA busy
    bnez  $t0, wait_dma
    nop
    ori   $t0, $zero, 0x0002
    sw    $t0, 0x0010($t2)        # acknowledge the PI interrupt
    jr    $t4
    nop
