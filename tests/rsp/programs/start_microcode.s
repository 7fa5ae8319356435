# Runs microcode from the processor: copies a small RSP program into RDRAM through uncached addresses,
# puts two input words into DMEM, DMAs the program into IMEM, starts the RSP with interrupt on break,
# polls MI_INTR for the SP bit and reads the results back from DMEM into s0-s2.
    .set noreorder
    .text
    la    $t0, microcode
    la    $t1, microcode_end
    lui   $t2, 0xA010           # RDRAM 0x00100000, uncached: DMA reads RDRAM, not the D-cache
copy:
    lw    $t3, 0($t0)
    sw    $t3, 0($t2)
    addiu $t0, $t0, 4
    bne   $t0, $t1, copy
    addiu $t2, $t2, 4

    lui   $t4, 0xA400           # SP DMEM
    lui   $t3, 0x1234
    ori   $t3, $t3, 0x5678
    sw    $t3, 0($t4)
    lui   $t3, 0x0101
    ori   $t3, $t3, 0x0101
    sw    $t3, 4($t4)

    lui   $t5, 0xA404           # SP registers
    ori   $t3, $zero, 0x1000
    sw    $t3, 0x00($t5)        # SP_MEM_ADDR: IMEM 0
    lui   $t3, 0x0010
    sw    $t3, 0x04($t5)        # SP_DRAM_ADDR
    ori   $t3, $zero, 0x3F
    sw    $t3, 0x08($t5)        # SP_RD_LEN: 64 bytes
    ori   $t3, $zero, 0x101
    sw    $t3, 0x10($t5)        # SP_STATUS: clear halt, set interrupt on break

    lui   $t6, 0xA430           # MI
poll:
    lw    $t3, 0x08($t6)        # MI_INTR
    andi  $t3, $t3, 0x01
    beq   $t3, $zero, poll
    nop

    lw    $s0, 0x20($t4)        # the sum the microcode stored
    lw    $s1, 0x10($t4)        # the word the vector store copied
    lw    $s2, 0x10($t5)        # SP_STATUS
1:  b     1b
    nop

    .align 3
microcode:                      # RSP code
    lw    $1, 0($0)
    lw    $2, 4($0)
    addu  $3, $1, $2
    sw    $3, 0x20($0)
    .word 0xC8012000            # lqv $v1[0], 0x00($0)
    .word 0xE8012001            # sqv $v1[0], 0x10($0)
    break
    nop
    nop
    nop
microcode_end:
