# load address: 0xBFC00000
# Checks the assembler set-up: addresses resolve at the load address and 64-bit instructions stay whole.
    .set noreorder
    .text
start:
    la    $t0, start
    ld    $t1, 0($t0)
    div   $zero, $t0, $t1
    j     start
    nop
