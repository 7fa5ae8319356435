# One instance of every mnemonic the processor decodes, in the order of the table in decode_test.cpp,
# then encodings that must decode to the no-op id 0 and two formats of one conversion.
    .set noreorder
    .set noat
    .text
start:
    sll $t0, $t1, 3
    srl $t0, $t1, 3
    sra $t0, $t1, 3
    sllv $t0, $t1, $t2
    srlv $t0, $t1, $t2
    srav $t0, $t1, $t2
    jr $t0
    jalr $t1, $t0
    syscall
    break
    sync
    mfhi $t0
    mthi $t0
    mflo $t0
    mtlo $t0
    dsllv $t0, $t1, $t2
    dsrlv $t0, $t1, $t2
    dsrav $t0, $t1, $t2
    mult $t0, $t1
    multu $t0, $t1
    div $zero, $t0, $t1
    divu $zero, $t0, $t1
    dmult $t0, $t1
    dmultu $t0, $t1
    ddiv $zero, $t0, $t1
    ddivu $zero, $t0, $t1
    add $t0, $t1, $t2
    addu $t0, $t1, $t2
    sub $t0, $t1, $t2
    subu $t0, $t1, $t2
    and $t0, $t1, $t2
    or $t0, $t1, $t2
    xor $t0, $t1, $t2
    nor $t0, $t1, $t2
    slt $t0, $t1, $t2
    sltu $t0, $t1, $t2
    dadd $t0, $t1, $t2
    daddu $t0, $t1, $t2
    dsub $t0, $t1, $t2
    dsubu $t0, $t1, $t2
    tge $t0, $t1
    tgeu $t0, $t1
    tlt $t0, $t1
    tltu $t0, $t1
    teq $t0, $t1
    tne $t0, $t1
    dsll $t0, $t1, 3
    dsrl $t0, $t1, 3
    dsra $t0, $t1, 3
    dsll32 $t0, $t1, 3
    dsrl32 $t0, $t1, 3
    dsra32 $t0, $t1, 3
    bltz $t0, start
    bgez $t0, start
    bltzl $t0, start
    bgezl $t0, start
    tgei $t0, 5
    tgeiu $t0, 5
    tlti $t0, 5
    tltiu $t0, 5
    teqi $t0, 5
    tnei $t0, 5
    bltzal $t0, start
    bgezal $t0, start
    bltzall $t0, start
    bgezall $t0, start
    mfc0 $t0, $12
    dmfc0 $t0, $14
    cfc0 $t0, $1
    mtc0 $t0, $12
    dmtc0 $t0, $14
    ctc0 $t0, $1
    bc0f start
    tlbr
    tlbwi
    tlbwr
    tlbp
    eret
    mfc1 $t0, $f1
    dmfc1 $t0, $f1
    cfc1 $t0, $31
    mtc1 $t0, $f1
    dmtc1 $t0, $f1
    ctc1 $t0, $31
    bc1t start
    add.s $f0, $f2, $f4
    sub.d $f0, $f2, $f4
    mul.s $f0, $f2, $f4
    div.d $f0, $f2, $f4
    sqrt.s $f0, $f2
    abs.d $f0, $f2
    mov.s $f0, $f2
    neg.d $f0, $f2
    round.l.s $f0, $f2
    trunc.l.d $f0, $f2
    ceil.l.s $f0, $f2
    floor.l.d $f0, $f2
    round.w.s $f0, $f2
    trunc.w.d $f0, $f2
    ceil.w.s $f0, $f2
    floor.w.d $f0, $f2
    cvt.s.d $f0, $f2
    cvt.d.s $f0, $f2
    cvt.w.s $f0, $f2
    cvt.l.d $f0, $f2
    c.f.s $f0, $f2
    c.un.d $f0, $f2
    c.eq.s $f0, $f2
    c.ueq.d $f0, $f2
    c.olt.s $f0, $f2
    c.ult.d $f0, $f2
    c.ole.s $f0, $f2
    c.ule.d $f0, $f2
    c.sf.s $f0, $f2
    c.ngle.d $f0, $f2
    c.seq.s $f0, $f2
    c.ngl.d $f0, $f2
    c.lt.s $f0, $f2
    c.nge.d $f0, $f2
    c.le.s $f0, $f2
    c.ngt.d $f0, $f2
    mfc2 $t0, $1
    dmfc2 $t0, $1
    cfc2 $t0, $1
    mtc2 $t0, $1
    dmtc2 $t0, $1
    ctc2 $t0, $1
    bc2f start
    j start
    jal start
    beq $t0, $t1, start
    bne $t0, $t1, start
    blez $t0, start
    bgtz $t0, start
    addi $t0, $t1, -1
    addiu $t0, $t1, -1
    slti $t0, $t1, 5
    sltiu $t0, $t1, 5
    andi $t0, $t1, 5
    ori $t0, $t1, 5
    xori $t0, $t1, 5
    lui $t0, 0x1234
    beql $t0, $t1, start
    bnel $t0, $t1, start
    blezl $t0, start
    bgtzl $t0, start
    daddi $t0, $t1, 5
    daddiu $t0, $t1, 5
    ldl $t0, 1($t1)
    ldr $t0, 1($t1)
    lb $t0, 1($t1)
    lh $t0, 2($t1)
    lwl $t0, 1($t1)
    lw $t0, 4($t1)
    lbu $t0, 1($t1)
    lhu $t0, 2($t1)
    lwr $t0, 1($t1)
    lwu $t0, 4($t1)
    sb $t0, 1($t1)
    sh $t0, 2($t1)
    swl $t0, 1($t1)
    sw $t0, 4($t1)
    sdl $t0, 1($t1)
    sdr $t0, 1($t1)
    swr $t0, 1($t1)
    cache 0x19, 0($t0)
    ll $t0, 0($t1)
    lwc1 $f1, 4($t1)
    lwc2 $1, 4($t1)
    lld $t0, 0($t1)
    ldc1 $f2, 8($t1)
    ldc2 $1, 8($t1)
    ld $t0, 8($t1)
    sc $t0, 0($t1)
    swc1 $f1, 4($t1)
    swc2 $1, 4($t1)
    scd $t0, 0($t1)
    sdc1 $f2, 8($t1)
    sdc2 $1, 8($t1)
    sd $t0, 8($t1)
    # undefined encodings
    .word 0x4C000000  # primary opcode 0x13
    .word 0x70000000  # primary opcode 0x1C
    .word 0x7C000000  # primary opcode 0x1F
    .word 0xCC000000  # primary opcode 0x33
    .word 0xEC000000  # primary opcode 0x3B
    .word 0x00000001  # SPECIAL funct 1
    .word 0x00000005  # SPECIAL funct 5
    .word 0x00000028  # SPECIAL funct 40
    .word 0x0000003D  # SPECIAL funct 61
    .word 0x04040000  # REGIMM rt 4
    .word 0x40E00000  # COP0 rs 7
    .word 0x42000010  # COP0 CO funct 16
    .word 0x44E00000  # COP1 rs 7
    .word 0x46000010  # COP1 fmt funct 16
    cvt.s.w $f0, $f2
    cvt.s.l $f0, $f2
