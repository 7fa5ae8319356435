# The data cache is write-back and the instruction cache sees no stores.
    .set noreorder
    .text
    lui   $t9, 0x8000
    lui   $t8, 0xA000
    li    $t0, 0x5A5A5A5A
    sw    $t0, 0x2000($t9)       # into the data cache only
    lw    $s0, 0x2000($t8)       # RDRAM through KSEG1: still the old word
    cache 0x19, 0x2000($t9)      # Hit_Write_Back
    lw    $s1, 0x2000($t8)       # now the stored word

    # Self-modifying code: `bump` adds the immediate of its first word to v0.
    li    $v0, 0
    jal   bump
    nop
    move  $s2, $v0               # 1
    la    $t1, bump
    lw    $t2, 12($t1)           # new_word
    sw    $t2, 0($t1)            # the new first word, in the data cache
    jal   bump
    nop
    move  $s3, $v0               # 2: the instruction cache still holds the old word
    cache 0x10, 0($t1)           # instruction Hit_Invalidate before the write-back
    jal   bump
    nop
    move  $s4, $v0               # 3: refilled from RDRAM, which holds the old word
    cache 0x19, 0($t1)           # data Hit_Write_Back
    jal   bump
    nop
    move  $s5, $v0               # 4: the refilled line is valid and old
    cache 0x10, 0($t1)           # instruction Hit_Invalidate
    jal   bump
    nop
    move  $s6, $v0               # 20: the new word runs
1:  b     1b
    nop

    .align 5
bump:
    addiu $v0, $v0, 1
    jr    $ra
    nop
new_word:
    addiu $v0, $v0, 16
