# load address: 0xBFC00000
# ERET after the cold reset, with ERL and EXL both set: the first ERET returns to ErrorEPC and clears
# ERL only, the second returns to EPC and clears EXL. Neither word after an ERET executes. Results at
# 0xA0210000: +0 Status after the first ERET, +8 after the second, +0x10 stays 0.
    .set noreorder
    .set noat
    .text
start:
    lui   $s7, 0xA021
    la    $t0, after_erl
    dmtc0 $t0, $30              # ErrorEPC
    la    $t0, after_exl
    dmtc0 $t0, $14              # EPC
    eret
    li    $t1, 0xBAD
    sd    $t1, 0x10($s7)
after_erl:
    mfc0  $t1, $12
    sd    $t1, 0($s7)
    eret
    li    $t1, 0xBAD
    sd    $t1, 0x10($s7)
after_exl:
    mfc0  $t1, $12
    sd    $t1, 8($s7)
done:
    beq   $zero, $zero, done
    nop
