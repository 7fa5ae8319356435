# load address: 0xBFC00000
# The open boot ROM: prepares the machine the way a cartridge's boot code expects to find it and enters
# that code in DMEM.
#
#   - Status 0x34000000 (coprocessors 0 and 1 usable, 32 floating-point registers), Config 0x0006E463;
#   - waits until the RSP is halted, since its DMEM is about to be overwritten;
#   - takes the PI domain-1 timing from cartridge header word 0 (latency, pulse width, page size, release);
#   - copies cartridge bytes 0x000-0xFFF into DMEM;
#   - reads the boot chip's seed word w at PIF RAM 0x24 and enters 0xA4000040 with
#       s3 = (w >> 19) & 1   cartridge (0) or 64DD (1)
#       s4 = 1               NTSC
#       s5 = (w >> 17) & 1   cold (0) or warm reset
#       s6 = (w >> 8) & 0xFF the checksum seed
#       s7 = (w >> 18) & 1
#       sp = 0xA4001FF0, t3 = 0xA4000040, ra = 0xA4001550.
# The image is exactly 0x7C0 bytes, the size of the ROM window below PIF RAM.
    .set noreorder
    .set noat
    .text
start:
    lui   $t0, 0x3400
    mtc0  $t0, $12                # Status
    lui   $t0, 0x0006
    ori   $t0, $t0, 0xE463
    mtc0  $t0, $16                # Config

    lui   $t1, 0xA404             # SP registers
wait_rsp_halt:
    lw    $t0, 0x0010($t1)        # SP_STATUS
    andi  $t0, $t0, 0x0001
    beqz  $t0, wait_rsp_halt
    nop

    lui   $t2, 0xB000             # cartridge ROM
    lw    $t0, 0($t2)             # header word 0
    lui   $t1, 0xA460             # PI registers
    andi  $t4, $t0, 0xFF
    sw    $t4, 0x0014($t1)        # PI_BSD_DOM1_LAT
    srl   $t4, $t0, 8
    andi  $t4, $t4, 0xFF
    sw    $t4, 0x0018($t1)        # PI_BSD_DOM1_PWD
    srl   $t4, $t0, 16
    andi  $t4, $t4, 0x0F
    sw    $t4, 0x001C($t1)        # PI_BSD_DOM1_PGS
    srl   $t4, $t0, 20
    andi  $t4, $t4, 0x03
    sw    $t4, 0x0020($t1)        # PI_BSD_DOM1_RLS

    lui   $t1, 0xA400             # DMEM
    ori   $t4, $zero, 0x1000
copy_boot_code:
    lw    $t0, 0($t2)
    sw    $t0, 0($t1)
    addiu $t2, $t2, 4
    addiu $t4, $t4, -4
    bnez  $t4, copy_boot_code
    addiu $t1, $t1, 4

    lui   $t1, 0xBFC0
    lw    $t0, 0x07E4($t1)        # PIF RAM 0x24: the seed word
    srl   $s3, $t0, 19
    andi  $s3, $s3, 1
    ori   $s4, $zero, 1
    srl   $s5, $t0, 17
    andi  $s5, $s5, 1
    srl   $s6, $t0, 8
    andi  $s6, $s6, 0xFF
    srl   $s7, $t0, 18
    andi  $s7, $s7, 1
    lui   $sp, 0xA400
    ori   $sp, $sp, 0x1FF0
    lui   $ra, 0xA400
    ori   $ra, $ra, 0x1550
    lui   $t3, 0xA400
    ori   $t3, $t3, 0x0040
    jr    $t3
    nop

    .org 0x7C0
