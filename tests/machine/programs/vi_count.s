# Counts video interrupts in s0: the VI interrupt is enabled in MI_INTR_MASK and Status, and the handler
# adds one for each and acknowledges it with a write to VI_V_CURRENT, which lowers the line.
    .set noreorder
    .set noat
    .text
start:
    move  $s0, $zero
    lui   $t0, 0xA430             # MI
    ori   $t1, $zero, 0x080       # MI_INTR_MASK: set VI
    sw    $t1, 0x0C($t0)
    lui   $t2, 0xA440             # VI
    li    $t1, 0x401              # IM2 | IE, BEV clear: the vector lies in RDRAM
    mtc0  $t1, $12
idle:
    b     idle
    nop

    .org 0x180
handler:
    addiu $s0, $s0, 1
    sw    $zero, 0x10($t2)        # VI_V_CURRENT: acknowledge
    eret
