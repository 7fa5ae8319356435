# load address: 0xBFC00000
# TLB exceptions with Status.BEV set, run from the boot ROM. Each exception appends a record of 64
# bytes at 0xA0200000: BadVAddr, Context, XContext, EntryHi, Cause, EPC and the vector taken (1 32-bit
# refill, 2 64-bit refill, 3 general). The handler then writes TLB entry 0 from EntryHi as the
# exception left it and EntryLo0 = $s1, EntryLo1 = 0, and returns.
# Values at 0xA0210000: +0 the word loaded after the 32-bit refill, +4 after the 64-bit refill, +8 the
# load from the clean page, +0x10/+0x18/+0x20 the addresses of the three faulting instructions,
# +0x28 the number of exception records when the program ends.
    .set noreorder
    .set noat
    .text
start:
    j     main
    nop

    .org 0x200
refill32:
    b     record
    li    $k1, 1
    .org 0x280
refill64:
    b     record
    li    $k1, 2
    .org 0x380
general:
    li    $k1, 3
record:
    dmfc0 $k0, $8
    sd    $k0, 0($s0)
    dmfc0 $k0, $4
    sd    $k0, 8($s0)
    dmfc0 $k0, $20
    sd    $k0, 16($s0)
    dmfc0 $k0, $10
    sd    $k0, 24($s0)
    mfc0  $k0, $13
    sd    $k0, 32($s0)
    dmfc0 $k0, $14
    sd    $k0, 40($s0)
    sd    $k1, 48($s0)
    daddiu $s0, $s0, 64
    mtc0  $s1, $2
    mtc0  $zero, $3
    mtc0  $zero, $5
    mtc0  $zero, $0
    tlbwi
    eret

main:
    lui   $s0, 0xA020
    lui   $s7, 0xA021
    li    $t0, 0x00400000       # BEV; EXL, ERL clear; kernel mode, UX clear
    mtc0  $t0, $12
    mtc0  $zero, $10            # ASID 0

    # Empty TLB, 32-bit form: refill at 0xBFC00200; then the load reads physical 0x100000.
    li    $s1, 0x4016           # PFN 0x100, uncached, dirty, valid
    lui   $a0, 0x0040
    la    $t1, load32
    sd    $t1, 0x10($s7)
load32:
    lw    $v0, 0($a0)
    sw    $v0, 0($s7)

    # UX set: the refill of a user address goes to 0xBFC00280 with the XContext form.
    li    $t0, 0x00400020
    mtc0  $t0, $12
    li    $s1, 0x4056           # PFN 0x101
    lui   $a0, 0x00C0
    la    $t1, load64
    sd    $t1, 0x18($s7)
load64:
    lw    $v0, 0($a0)
    sw    $v0, 4($s7)

    # A valid, clean page at 0x01000000 in entry 1: loads work, a store raises ExcCode 1 at 0x180.
    li    $t0, 0x00400000
    mtc0  $t0, $12
    lui   $t1, 0x0100
    mtc0  $t1, $10
    li    $t1, 0x4092           # PFN 0x102, uncached, valid, clean
    mtc0  $t1, $2
    mtc0  $zero, $3
    mtc0  $zero, $5
    li    $t1, 1
    mtc0  $t1, $0
    tlbwi
    mtc0  $zero, $10
    lui   $a0, 0x0100
    lw    $v0, 0($a0)
    sw    $v0, 8($s7)
    li    $s1, 0x4096           # the handler maps it dirty in entry 0, which wins over entry 1
    li    $v1, 0x5A5A1234
    la    $t1, store
    sd    $t1, 0x20($s7)
store:
    sw    $v1, 4($a0)

    # CACHE on a mapped address that no entry maps raises nothing.
    lui   $a1, 0x0300
    cache 0x10, 0($a1)
    lui   $t1, 0xA020
    dsubu $t1, $s0, $t1
    dsrl  $t1, $t1, 6
    sd    $t1, 0x28($s7)
done:
    beq   $zero, $zero, done
    nop
