# load address: 0x80000000
# Reads what tells the RCP side's countdowns while stalls pass: VI_V_CURRENT, PI_STATUS and MI_INTR
# around PI DMAs it arms, and Cause with IP7 set by a Compare that Count meets during a divide's stall.
# 96 rounds of 16 bytes from 0x300000 (V_CURRENT, PI_STATUS, MI_INTR, Cause), then it idles.
    .set noreorder
    .set noat
    .text
start:
    lui   $t0, 0xA440             # VI registers
    lui   $t1, 0xA030             # results, uncached
    lui   $t6, 0xA460             # PI registers
    lui   $t7, 0xA430             # MI registers
    ori   $t4, $zero, 525
    sw    $t4, 0x0018($t0)        # VI_V_SYNC: 525 lines, so V_CURRENT tells the field's progress
    ori   $t2, $zero, 96          # rounds
    mfc0  $t3, $9                 # Compare: some 700 cycles ahead, within a divide's stall or not
    addiu $t3, $t3, 350
    mtc0  $t3, $11
round:
    lw    $t4, 0x0010($t0)        # VI_V_CURRENT
    sw    $t4, 0($t1)
    div   $zero, $t2, $t2         # 36 stall cycles
    ddivu $zero, $t3, $t2         # 68
    andi  $t5, $t2, 7
    bnez  $t5, no_dma
    nop
    sw    $zero, 0x0000($t6)      # PI_DRAM_ADDR
    lui   $t5, 0x1000
    sw    $t5, 0x0004($t6)        # PI_CART_ADDR
    ori   $t5, $zero, 0x0FFF
    sw    $t5, 0x000C($t6)        # PI_WR_LEN: 4 KB, done some 2150 RCP cycles later
no_dma:
    lw    $t4, 0x0010($t6)        # PI_STATUS
    sw    $t4, 4($t1)
    lw    $t4, 0x0008($t7)        # MI_INTR
    sw    $t4, 8($t1)
    mfc0  $t4, $13                # Cause
    sw    $t4, 12($t1)
    addiu $t1, $t1, 16
    addiu $t2, $t2, -1
    bnez  $t2, round
    nop
idle:
    b     idle
    nop
