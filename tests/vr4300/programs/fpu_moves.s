# FCR31 forwarding, CFC1 of FCR0 and the BC1 branches, with Status.FR set. Results at 0xA0210000:
#   +0x00 stays 0 when BC1T right after CTC1 sees the new condition
#   +0x08 CFC1 of FCR0 after a CTC1            +0x10 FCR31 after CTC1 0xF03 then C.EQ.D (true)
#   +0x18 1 when the delay slot of a BC1FL not taken was nullified
#   +0x20 2 when the delay slot of a BC1TL taken ran     +0x28 FCR31 after C.F.S
    .set noreorder
    .set noat
    .text
start:
    lui   $s7, 0xA021
    li    $t0, 0x24000000
    mtc0  $t0, $12
    dmtc1 $zero, $f0
    li    $t1, 0x00800003
    ctc1  $t1, $31
    bc1t  1f
    nop
    li    $t2, 0xBAD
    sd    $t2, 0x00($s7)
1:
    cfc1  $t3, $0
    sd    $t3, 0x08($s7)
    li    $t1, 0x00000F03
    ctc1  $t1, $31
    c.eq.d $f0, $f0
    cfc1  $t4, $31
    sd    $t4, 0x10($s7)
    li    $t5, 1
    bc1fl 2f                    # the condition is set: not taken, the delay slot is nullified
    li    $t5, 2
    sd    $t5, 0x18($s7)
2:
    li    $t6, 1
    bc1tl 3f                    # taken: the delay slot runs
    li    $t6, 2
    li    $t6, 0xBAD
3:
    sd    $t6, 0x20($s7)
    c.f.s $f0, $f0
    cfc1  $t7, $31
    sd    $t7, 0x28($s7)
done:
    beq   $zero, $zero, done
    nop
