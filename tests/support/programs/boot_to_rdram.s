# load address: 0xBFC00000
# The boot-ROM stub of the processor harness: jumps to a program loaded at the start of RDRAM.
    .set noreorder
    .text
    lui   $t0, 0x8000
    jr    $t0
    nop
