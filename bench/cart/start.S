# The benchmark cartridge's start code, its interrupt handler and the 64-bit divisions of the 32-bit ABI.
#
# The boot code enters _start at the load address with both caches invalid. The start code sets up the
# stack, zeroes the data after the image, writes a jump to the handler at the general exception vector
# 0x80000180 (through KSEG1, so no cache holds it), lets the VI and PI interrupts through the MI to the
# processor and calls main with coprocessor 1 usable and FR clear, the register model of the 32-bit ABI.
    .set noreorder
    .set gp=64

    .section .text.start, "ax"
    .globl _start
_start:
    lui   $sp, 0x8030             # the stack grows down from 0x80300000
    addiu $sp, $sp, -16
    la    $t0, bss_start
    la    $t1, bss_end
zero_bss:
    beq   $t0, $t1, install_vector
    nop
    sw    $zero, 0($t0)
    b     zero_bss
    addiu $t0, $t0, 4

install_vector:
    la    $t0, interrupt_handler  # J interrupt_handler: 0x08000000 | target bits 27-2
    srl   $t0, $t0, 2
    li    $t1, 0x03FFFFFF
    and   $t0, $t0, $t1
    lui   $t1, 0x0800
    or    $t0, $t0, $t1
    lui   $t1, 0xA000
    sw    $t0, 0x0180($t1)
    sw    $zero, 0x0184($t1)      # its delay slot

    lui   $t0, 0xA430             # MI_INTR_MASK: set VI (0x80) and PI (0x200)
    ori   $t1, $zero, 0x0280
    sw    $t1, 0x000C($t0)
    li    $t0, 0x30000401         # Status: CU1, CU0, IM2 (the MI line), IE
    mtc0  $t0, $12
    jal   main
    nop
halt:
    b     halt
    nop

# Entered with EXL set for every interrupt: counts the VI fields and the PI DMAs done and acknowledges
# both. It uses k0 and k1 only, so it saves nothing.
    .text
    .globl interrupt_handler
interrupt_handler:
    lui   $k0, 0xA430
    lw    $k1, 0x0008($k0)        # MI_INTR
    andi  $k1, $k1, 0x0008        # VI
    beqz  $k1, not_vi
    nop
    lui   $k0, 0xA440
    sw    $zero, 0x0010($k0)      # VI_V_CURRENT: a write clears the VI interrupt
    lui   $k0, %hi(vi_fields)
    lw    $k1, %lo(vi_fields)($k0)
    addiu $k1, $k1, 1
    sw    $k1, %lo(vi_fields)($k0)
not_vi:
    lui   $k0, 0xA430
    lw    $k1, 0x0008($k0)        # MI_INTR
    andi  $k1, $k1, 0x0010        # PI
    beqz  $k1, handled
    nop
    lui   $k0, 0xA460
    ori   $k1, $zero, 0x0002
    sw    $k1, 0x0010($k0)        # PI_STATUS: clear the interrupt
    lui   $k0, %hi(pi_dmas_done)
    lw    $k1, %lo(pi_dmas_done)($k0)
    addiu $k1, $k1, 1
    sw    $k1, %lo(pi_dmas_done)($k0)
handled:
    eret

# 64-bit division: the 32-bit ABI passes each operand in two registers, high word first (a0:a1 and
# a2:a3) and returns v0:v1. Each helper joins the halves into one 64-bit register, divides with DDIV or
# DDIVU and splits the result into sign-extended halves.
    .macro join_words to, high, low
    dsll32 \to, \high, 0
    dsll32 $t9, \low, 0
    dsrl32 $t9, $t9, 0
    or     \to, \to, $t9
    .endm

    .macro divide name, op, part
    .globl \name
\name:
    join_words $t0, $a0, $a1
    join_words $t1, $a2, $a3
    \op   $zero, $t0, $t1
    \part $t2
    dsra32 $v0, $t2, 0
    jr    $ra
    sll   $v1, $t2, 0
    .endm

    divide __udivdi3, ddivu, mflo
    divide __umoddi3, ddivu, mfhi
    divide __divdi3, ddiv, mflo
    divide __moddi3, ddiv, mfhi
