# CP0 moves: Count, Compare and the read masks.
    .set noreorder
    .text
    .align 5
    li    $t0, 100
    mtc0  $t0, $9
    mfc0  $s0, $9                # 100 at once
    lui   $t0, 0x8000
    mtc0  $t0, $9                # a count with bit 31 set
    dmfc0 $s2, $9                # zero-extended
    mfc0  $s3, $9                # sign-extended
    li    $t0, -1
    dmtc0 $t0, $29               # TagHi reads as 0
    dmfc0 $s4, $29
    dmtc0 $t0, $26               # ParityError reads as 0
    dmfc0 $s5, $26
    mfc0  $s6, $15               # PRId holds 0
    dmtc0 $t0, $28               # TagLo reads through its mask
    dmfc0 $s7, $28

    # A Compare match sets IP7; a Compare write clears it.
    mfc0  $t0, $9
    addiu $t0, $t0, 40
    mtc0  $t0, $11
    mfc0  $t4, $13               # before the match
    li    $t3, 100
2:  bnez  $t3, 2b
    addiu $t3, $t3, -1
    mfc0  $t5, $13               # after the match
    mtc0  $t0, $11
    mfc0  $t6, $13               # cleared

    # ERET from the reset state returns to ErrorEPC and clears ERL; the word after it never runs.
    la    $t0, returned
    dmtc0 $t0, $30
    eret
    addiu $v1, $zero, 0xBAD
returned:
    mfc0  $a1, $12
1:  b     1b
    nop
