# load address: 0xBFC00000
# An endless loop of integer instructions fetched uncached from the boot ROM, for the processor benchmark.
    .set noreorder
    .text
    li    $t0, 0
    li    $t1, 1
1:  addu  $t0, $t0, $t1
    xor   $t3, $t0, $t1
    addiu $t1, $t1, 1
    bne   $t1, $zero, 1b
    sll   $t4, $t3, 3
