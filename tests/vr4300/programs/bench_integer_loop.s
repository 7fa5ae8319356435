# An endless loop of integer instructions running from the caches, for the processor benchmark.
    .set noreorder
    .text
    li    $t0, 0
    li    $t1, 1
    li    $t2, 3
1:  addu  $t0, $t0, $t1
    xor   $t3, $t0, $t2
    sll   $t4, $t3, 3
    addiu $t1, $t1, 1
    subu  $t5, $t4, $t0
    or    $t6, $t5, $t1
    slt   $t7, $t6, $t0
    dsll  $t8, $t7, 33
    daddu $t8, $t8, $t5
    andi  $t3, $t8, 0xFF
    sltu  $t4, $t3, $t2
    bne   $t1, $zero, 1b
    addiu $t2, $t2, 7
