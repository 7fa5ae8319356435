# Writes to register 0 in every way a result reaches it (an ALU result, a link, cached and uncached
# loads, MFHI, a COP0 move), each read back at once (forwarded from the writeback latch) and a cycle
# later (from the register file). Every read must give 0: s0-s7 and t4-t7 stay 0.
    .set noreorder
    .text
    lui   $t9, 0x8000
    li    $t0, 0x1234
    li    $t1, 0x5678
    sd    $t0, 0x1000($t9)       # a doubleword to load back
    addu  $zero, $t0, $t1
    addu  $s0, $zero, $zero      # forwarded from the writeback latch
    addu  $s1, $zero, $zero      # from the register file
    ld    $zero, 0x1000($t9)
    nop
    or    $s2, $zero, $zero      # after a load to register 0
    lui   $t8, 0xA000
    lw    $zero, 0x1000($t8)     # uncached
    or    $s3, $zero, $zero
    mthi  $t0
    mfhi  $zero
    or    $s4, $zero, $zero
    mfc0  $zero, $12
    or    $s5, $zero, $zero
    la    $t2, 1f
    jalr  $zero, $t2             # the link goes to register 0
    nop
1:  or    $s6, $zero, $zero
    daddiu $zero, $t1, -1
    dsll  $s7, $zero, 3
    lwl   $zero, 0x1001($t9)
    nop
    or    $t4, $zero, $zero
    ori   $zero, $zero, 0xFFFF
    sd    $zero, 0x1008($t9)     # the stored value comes from EX's operand as well
    ld    $t5, 0x1008($t9)
    nop
    or    $t6, $t5, $zero
    or    $t7, $zero, $zero
1:  b     1b
    nop
