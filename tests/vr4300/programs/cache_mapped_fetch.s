# A fetch through a mapped page finds its instruction-cache line by the physical address: the line that
# physical 0x4100 filled through KSEG0 is no hit for virtual 0x4100 mapped to physical 0x5100, which
# uses the same line (index 8).
    .set noreorder
    .text
    mtc0  $zero, $12            # Status 0: kernel mode, KUSEG mapped
    li    $v0, 0
    lui   $t1, 0x8000
    ori   $t1, $t1, 0x4100      # physical 0x4100 through KSEG0
    jalr  $t1
    nop
    move  $s0, $v0              # 1
    # TLB entry 0: virtual 0x4000-0x4FFF, the even page of its pair, to physical 0x5000, cached
    mtc0  $zero, $5             # PageMask: 4 KB pages
    li    $t0, 0x4000
    mtc0  $t0, $10              # EntryHi: VPN2 of 0x4000, ASID 0
    li    $t0, 0x15F            # EntryLo0: PFN 5, cacheable, D, V, G
    mtc0  $t0, $2
    li    $t0, 0x1              # EntryLo1: invalid, G
    mtc0  $t0, $3
    mtc0  $zero, $0
    tlbwi
    li    $t1, 0x4100
    jalr  $t1
    nop
    move  $s1, $v0              # 1 + 16
1:  b     1b
    nop

    .org 0x4100
    addiu $v0, $v0, 1
    jr    $ra
    nop

    .org 0x5100
    addiu $v0, $v0, 16
    jr    $ra
    nop
