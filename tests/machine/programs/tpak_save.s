# load address: 0x80000400
# Saves through two controller paks by way of the PIF. On controller 1, a transfer pak: powers it,
# selects ROM bank 5 and RAM bank 1 in its cart, reads the 32 bytes at cart 0x4000, writes 40 41 ... 5F
# to cart 0xA000 and the 32 bytes it read to cart 0xA020. On controller 2, a memory pak: writes C0 C1 ...
# DF at pak address 0x0100. Then waits forever.
#
# Pak addresses 0xC000-0xFFFF show the 16 KB of the cart that the pak bank (pak address 0xA000) selects:
# bank 0 shows cart 0x0000, bank 1 cart 0x4000, bank 2 cart 0x8000. Every step is one SI exchange of a
# 64-byte command block. The processor reads the answers and fills in a block through uncached
# addresses, so that it sees what the SI moved and the SI sees what it wrote.
    .set noreorder
    .set noat
    .text
start:
    la    $a1, pif_answer         # every exchange leaves its answer there
    la    $a0, power_on
    jal   pif_exchange
    nop
    la    $a0, pak_bank_0
    jal   pif_exchange
    nop
    la    $a0, select_rom_bank_5  # cart 0x2000
    jal   pif_exchange
    nop
    la    $a0, pak_bank_1
    jal   pif_exchange
    nop
    la    $a0, select_ram_bank_1  # cart 0x4000
    jal   pif_exchange
    nop
    la    $a0, read_rom_bank      # cart 0x4000 again, now ROM bank 5
    jal   pif_exchange
    nop

    la    $t0, pif_answer
    la    $t1, write_bytes_read
    lui   $t2, 0x2000             # cached to uncached: 0x80000000 | 0x20000000
    or    $t0, $t0, $t2
    or    $t1, $t1, $t2
    ori   $t3, $zero, 32
copy:
    lbu   $t4, 5($t0)             # the read's 32 data bytes follow its five frame bytes
    sb    $t4, 5($t1)             # as do the write's
    addiu $t0, $t0, 1
    addiu $t3, $t3, -1
    bnez  $t3, copy
    addiu $t1, $t1, 1

    la    $a0, pak_bank_2
    jal   pif_exchange
    nop
    la    $a0, write_ram          # cart 0xA000
    jal   pif_exchange
    nop
    la    $a0, write_bytes_read   # cart 0xA020
    jal   pif_exchange
    nop
    la    $a0, write_mempak
    jal   pif_exchange
    nop
done:
    j     done
    nop

    .include "machine/programs/pif_exchange.inc"

# Command blocks. A pak write frame: tx 35, rx 1, command 3 and the pak address, then 32 data bytes and
# the reply byte; a pak read frame: tx 3, rx 33, command 2 and the address, then 33 reply bytes (the data
# and their CRC). A block ends with the end of the list and, in its last byte, the control byte that asks
# the PIF to run the commands.
.macro pak_write address
    .byte 0x23, 0x01, 0x03, (\address >> 8), (\address & 0xFF)
.endm
.macro block_end used
    .byte 0xFE
    .space 62 - \used
    .byte 0x01
.endm
# A pak write on channel 0 of 32 bytes of one value.
.macro pak_write_fill address, value
    pak_write \address
    .fill 32, 1, \value
    .byte 0x00
    block_end 38
.endm

    .align 3
power_on:
    pak_write_fill 0x8000, 0x84
pak_bank_0:
    pak_write_fill 0xA000, 0x00
pak_bank_1:
    pak_write_fill 0xA000, 0x01
pak_bank_2:
    pak_write_fill 0xA000, 0x02
select_rom_bank_5:
    pak_write_fill 0xE000, 0x05
select_ram_bank_1:
    pak_write_fill 0xC000, 0x01
read_rom_bank:
    .byte 0x03, 0x21, 0x02, 0xC0, 0x00
    .space 33
    block_end 38
write_ram:
    pak_write 0xE000
    .byte 0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F
    .byte 0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F
    .byte 0x00
    block_end 38
write_bytes_read:
    pak_write 0xE020
    .space 32                                            # filled in from the read
    .byte 0x00
    block_end 38
write_mempak:
    .byte 0x00                                           # channel 0: nothing
    pak_write 0x0100                                     # on channel 1
    .byte 0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF
    .byte 0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF
    .byte 0x00
    block_end 39
pif_answer:
    .space 64
