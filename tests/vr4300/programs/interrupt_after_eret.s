# An interrupt that became pending while EXL was set (the test raises SP in MI_INTR; the program
# enables it in MI_INTR_MASK and Status) is taken when the first instruction fetched after ERET reaches
# DC. Results at 0xA0200000: +0 EPC, +8 the address of that first instruction, +0x10 the number of
# interrupts taken, +0x18 7 when the first instruction ran after all.
    .set noreorder
    .set noat
    .text
start:
    lui   $t0, 0xA020
    move  $s0, $zero
    li    $t1, 0x403            # IM2 | EXL | IE: nothing is taken while EXL is set
    mtc0  $t1, $12
    lui   $t1, 0xA430
    li    $t2, 0x2              # MI_INTR_MASK: set SP; the line rises
    sw    $t2, 0xC($t1)
    la    $t1, first
    sd    $t1, 8($t0)
    dmtc0 $t1, $14
    nop
    nop
    eret
first:
    li    $t5, 7
    sd    $t5, 0x18($t0)
    sd    $s0, 0x10($t0)
done:
    beq   $zero, $zero, done
    nop

    .org 0x180
handler:
    addiu $s0, $s0, 1
    dmfc0 $k0, $14
    sd    $k0, 0($t0)
    lui   $k0, 0xA430
    li    $k1, 0x1              # MI_INTR_MASK: clear SP; the line falls
    sw    $k1, 0xC($k0)
    eret
