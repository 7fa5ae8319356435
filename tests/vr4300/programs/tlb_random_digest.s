# Random TLB states: each of 300 rounds writes an entry (TLBWI at a random Index, 32-63 included, or
# TLBWR under a random Wired) from a random PageMask, EntryHi and EntryLo pair, then probes a random
# EntryHi (TLBP), reads a random entry back (TLBR) and loads from a random mapped address, under a
# random UX bit. Round records (8 doublewords) go to 0xA0200000 on; each TLB exception appends 8
# doublewords at 0xA0300000 (vector, Cause, BadVAddr, EntryHi, Context, XContext, EPC) and skips the
# load. At the end 0xA01FFFF0 holds the number of exceptions and 0xA01FFFF8 the number of rounds.
    .set noreorder
    .set noat
    .text
# 0x80000000 is both the program's entry and the 32-bit refill vector: the record pointer $s5 is 0
# only before main has run.
start:
    beq   $s5, $zero, main
    nop
    b     record
    li    $k1, 1

    .org 0x80
xrefill:
    b     record
    li    $k1, 2
    .org 0x180
general:
    li    $k1, 3
record:
    sd    $k1, 0($s5)
    mfc0  $k0, $13
    sd    $k0, 8($s5)
    dmfc0 $k0, $8
    sd    $k0, 16($s5)
    dmfc0 $k0, $10
    sd    $k0, 24($s5)
    dmfc0 $k0, $4
    sd    $k0, 32($s5)
    dmfc0 $k0, $20
    sd    $k0, 40($s5)
    dmfc0 $k0, $14
    sd    $k0, 48($s5)
    daddiu $s5, $s5, 64
    addiu $s6, $s6, 1
    daddiu $k0, $k0, 4          # skip the load
    dmtc0 $k0, $14
    eret

    # x = xorshift64(x) in $s7; clobbers $at
    .macro NEXT
    dsll  $at, $s7, 13
    xor   $s7, $s7, $at
    dsrl  $at, $s7, 7
    xor   $s7, $s7, $at
    dsll  $at, $s7, 17
    xor   $s7, $s7, $at
    .endm
    # \reg = a random EntryHi-like address: VPN2 bits from a small set so entries overlap, region 0 or
    # the kernel's mapped CKSSEG, ASID 0-3
    .macro RANDOM_HI reg
    NEXT
    andi  \reg, $s7, 0x3
    dsrl  $at, $s7, 8
    andi  $at, $at, 0x7
    dsll  $at, $at, 22
    or    \reg, \reg, $at
    dsrl  $at, $s7, 12
    andi  $at, $at, 0x1
    beq   $at, $zero, 1f
    nop
    lui   $at, 0xC000           # 0xFFFFFFFFC0000000
    or    \reg, \reg, $at
1:
    .endm

main:
    lui   $s0, 0xA020
    lui   $s5, 0xA030
    move  $s6, $zero
    li    $s7, 0x2545F491
    dsll32 $s7, $s7, 0
    ori   $s7, $s7, 0x4F6C
    la    $s1, masks
    li    $s2, 300
round:
    NEXT
    andi  $t0, $s7, 0x20        # UX at random
    mtc0  $t0, $12
    dsrl  $t1, $s7, 8
    andi  $t1, $t1, 7
    dsll  $t1, $t1, 3
    daddu $t1, $t1, $s1
    ld    $t1, 0($t1)
    mtc0  $t1, $5               # PageMask
    RANDOM_HI $t2
    dmtc0 $t2, $10              # EntryHi
    NEXT
    andi  $t3, $s7, 0x1FFF      # PFN 0-0x7F, flags G V D C at random
    mtc0  $t3, $2
    dsrl  $t3, $s7, 16
    andi  $t3, $t3, 0x1FFF
    mtc0  $t3, $3
    dsrl  $t4, $s7, 32
    andi  $t5, $t4, 0x3F
    mtc0  $t5, $0               # Index 0-63
    dsrl  $t5, $t4, 6
    andi  $t5, $t5, 0x3F
    mtc0  $t5, $6               # Wired 0-63
    andi  $t5, $t4, 0x1000
    beq   $t5, $zero, 2f
    nop
    tlbwr
    b     3f
    nop
2:
    tlbwi
3:
    RANDOM_HI $t2
    dmtc0 $t2, $10
    tlbp
    mfc0  $t6, $0
    sd    $t6, 0($s0)
    NEXT
    andi  $t6, $s7, 0x3F
    mtc0  $t6, $0
    tlbr
    dmfc0 $t6, $10
    sd    $t6, 8($s0)
    dmfc0 $t6, $2
    sd    $t6, 16($s0)
    dmfc0 $t6, $3
    sd    $t6, 24($s0)
    dmfc0 $t6, $5
    sd    $t6, 32($s0)
    # a load from a random mapped address under a random ASID
    RANDOM_HI $t2
    dmtc0 $t2, $10
    NEXT
    andi  $t7, $s7, 0x3FFC
    lui   $at, 0xFFFF           # keep the region and VPN2 part of $t2 above bit 13
    ori   $at, $at, 0xE000
    and   $t2, $t2, $at
    or    $t2, $t2, $t7
    li    $v0, 0x0BAD
    lw    $v0, 0($t2)
    sd    $v0, 40($s0)
    sd    $t2, 48($s0)
    daddiu $s0, $s0, 64
    addiu $s2, $s2, -1
    bne   $s2, $zero, round
    nop

    lui   $t0, 0xA020
    sd    $s6, -16($t0)
    li    $t1, 300
    sd    $t1, -8($t0)
done:
    beq   $zero, $zero, done
    nop

    .align 3
masks:
    .dword 0, 0x6000, 0x1E000, 0x7E000, 0x1FE000, 0x7FE000, 0x1FFE000, 0
