# An endless stream of exceptions: a floating-point instruction with CU1 clear raises the
# coprocessor-unusable exception, whose handler writes Cause (MTC0 of 0) and Compare (clearing the timer
# bit), counts at 0xA0200000 and returns past it. The Compare match raises further interrupts.
    .set noreorder
    .set noat
    .text
start:
    lui   $t0, 0xA020
    move  $s0, $zero
    li    $t1, 0x00008001       # IM7 | IE, CU1 clear
    mtc0  $t1, $12
loop:
    add.s $f0, $f0, $f0
    mfc0  $t1, $9
    addiu $t1, $t1, 30
    b     loop
    mtc0  $t1, $11

    .org 0x180
handler:
    mtc0  $zero, $13
    addiu $s0, $s0, 1
    sd    $s0, 0($t0)
    mfc0  $k0, $13
    andi  $k0, $k0, 0x7C
    bne   $k0, $zero, skip      # an interrupt returns to the interrupted instruction
    nop
    dmfc0 $k0, $14
    mtc0  $zero, $11            # drop the timer bit: the next match is set up by the loop
    dmtc0 $k0, $14
    eret
skip:
    dmfc0 $k0, $14
    daddiu $k0, $k0, 4
    dmtc0 $k0, $14
    eret
