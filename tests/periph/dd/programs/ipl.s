# load address: 0xA6000000
# A stand-in IPL ROM of 4 KB for the drive's tests. Its first routine, called at 0xA6000000, leaves the
# marker 0x1D1E0A5E at RDRAM 0xA0200020 and returns; the image's last word is 0x49504C21 ("IPL!").
    .set noreorder
    .set noat
    .text
ipl_entry:
    lui   $t0, 0xA020
    lui   $t1, 0x1D1E
    ori   $t1, $t1, 0x0A5E
    sw    $t1, 0x20($t0)
    jr    $ra
    nop

    .org 0xFFC
    .word 0x49504C21
