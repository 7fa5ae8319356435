# load address: 0x80000400
# Reads its own cartridge ROM in rounds, forever: the first 256 bytes of the program (cartridge offset
# 0x1000) by processor loads and again by PI DMA, each compared with the copy the boot code made at the
# entry point. After every round it saves two big-endian words to SRAM offset 0 by PI DMA: the rounds
# done, then the rounds in which either read differed from the copy.
    .set noreorder
    .set noat
    .text
start:
    lui   $s0, 0xA460             # PI registers
    lui   $s1, 0xB000
    ori   $s1, $s1, 0x1000        # the program in cartridge ROM, uncached
    lui   $s2, 0xA000
    ori   $s2, $s2, 0x0400        # the boot code's copy of it, uncached
    lui   $s3, 0xA020             # the counters at RDRAM 0x200000, the DMA buffer at 0x200100
    move  $s4, $zero              # rounds
    move  $s5, $zero              # rounds that differed

round:
    move  $t5, $zero              # this round differs
    move  $t0, $zero
compare_loads:
    addu  $t1, $s1, $t0
    lw    $t2, 0($t1)
    addu  $t3, $s2, $t0
    lw    $t4, 0($t3)
    beq   $t2, $t4, load_same
    nop
    ori   $t5, $zero, 1
load_same:
    addiu $t0, $t0, 4
    slti  $t1, $t0, 256
    bnez  $t1, compare_loads
    nop

    lui   $t0, 0x0020
    ori   $t0, $t0, 0x0100
    sw    $t0, 0x0000($s0)        # PI_DRAM_ADDR: the buffer
    lui   $t0, 0x1000
    ori   $t0, $t0, 0x1000
    sw    $t0, 0x0004($s0)        # PI_CART_ADDR: the program
    ori   $t0, $zero, 255
    sw    $t0, 0x000C($s0)        # PI_WR_LEN: 256 bytes, cartridge to RDRAM
    jal   wait_dma
    nop
    move  $t0, $zero
compare_dma:
    addu  $t1, $s3, $t0
    lw    $t2, 0x0100($t1)
    addu  $t3, $s2, $t0
    lw    $t4, 0($t3)
    beq   $t2, $t4, dma_same
    nop
    ori   $t5, $zero, 1
dma_same:
    addiu $t0, $t0, 4
    slti  $t1, $t0, 256
    bnez  $t1, compare_dma
    nop

    addiu $s4, $s4, 1
    addu  $s5, $s5, $t5
    sw    $s4, 0($s3)
    sw    $s5, 4($s3)
    lui   $t0, 0x0020
    sw    $t0, 0x0000($s0)        # PI_DRAM_ADDR: the counters
    lui   $t0, 0x0800
    sw    $t0, 0x0004($s0)        # PI_CART_ADDR: SRAM offset 0
    ori   $t0, $zero, 7
    sw    $t0, 0x0008($s0)        # PI_RD_LEN: 8 bytes, RDRAM to cartridge
    jal   wait_dma
    nop
    j     round
    nop

# Waits for the PI DMA to finish and acknowledges its interrupt.
wait_dma:
    lw    $t0, 0x0010($s0)        # PI_STATUS
    andi  $t0, $t0, 0x0001        # DMA busy
    bnez  $t0, wait_dma
    nop
    ori   $t0, $zero, 0x0002
    jr    $ra
    sw    $t0, 0x0010($s0)        # (delay slot) acknowledge the PI interrupt
