# TLBP, TLBR, TLBWI and TLBWR at their edges. Results at 0xA0210000:
#   +0x00 Index after a TLBP that misses (Index was 5)     +0x08 Index after a TLBP that hits entry 2
#   +0x10 EntryHi read back from entry 2 (16 MB pages, EntryHi bits inside the page, global)
#   +0x18 PageMask read back                                +0x20 EntryLo0 read back
#   +0x28 Index after a TLBP of an EntryHi written with TLBWI at Index 40 (names no entry)
#   +0x30 EntryHi after TLBR at Index 40 (unchanged)       +0x38 Index after TLBP of the TLBWR entry (Wired 40)
    .set noreorder
    .set noat
    .text
start:
    lui   $s7, 0xA021
    mtc0  $zero, $12
    li    $t0, 5
    mtc0  $t0, $0
    lui   $t0, 0x1234
    mtc0  $t0, $10
    tlbp                        # empty TLB: miss
    dmfc0 $t1, $0
    sd    $t1, 0x00($s7)
    # entry 2: 16 MB pages, EntryHi with bit 20 inside the page, G in both halves
    lui   $t0, 0x01FF
    ori   $t0, $t0, 0xE000
    mtc0  $t0, $5
    lui   $t0, 0x4110
    ori   $t0, $t0, 0x0007
    mtc0  $t0, $10
    li    $t0, 0x0003           # PFN 0, valid, global
    mtc0  $t0, $2
    li    $t0, 0x0043           # PFN 1, valid, global
    mtc0  $t0, $3
    li    $t0, 2
    mtc0  $t0, $0
    tlbwi
    lui   $t0, 0x4000           # same 32 MB pair, another ASID: global matches
    ori   $t0, $t0, 0x0009
    mtc0  $t0, $10
    tlbp
    dmfc0 $t1, $0
    sd    $t1, 0x08($s7)
    mtc0  $zero, $10
    mtc0  $zero, $5
    mtc0  $zero, $2
    tlbr
    dmfc0 $t1, $10
    sd    $t1, 0x10($s7)
    dmfc0 $t1, $5
    sd    $t1, 0x18($s7)
    dmfc0 $t1, $2
    sd    $t1, 0x20($s7)
    # Index 40 names no entry: TLBWI and TLBR do nothing
    mtc0  $zero, $5
    lui   $t0, 0x0500
    mtc0  $t0, $10
    li    $t0, 40
    mtc0  $t0, $0
    tlbwi
    tlbp
    dmfc0 $t1, $0
    sd    $t1, 0x28($s7)
    li    $t0, 40
    mtc0  $t0, $0
    tlbr
    dmfc0 $t1, $10
    sd    $t1, 0x30($s7)
    # Wired 40: TLBWR writes entry 31
    li    $t0, 40
    mtc0  $t0, $6
    lui   $t0, 0x0600
    mtc0  $t0, $10
    tlbwr
    tlbp
    dmfc0 $t1, $0
    sd    $t1, 0x38($s7)
done:
    beq   $zero, $zero, done
    nop
