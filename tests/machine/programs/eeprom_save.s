# load address: 0x80000400
# Saves two EEPROM blocks through the PIF: one SI exchange whose command list holds two EEPROM writes
# (blocks 0 and 63, on channels 4 and 5), then waits forever.
    .set noreorder
    .set noat
    .text
start:
    la    $a0, pif_commands
    la    $a1, pif_answer
    jal   pif_exchange
    nop
done:
    j     done
    nop

    .include "machine/programs/pif_exchange.inc"

    .align 3
pif_commands:
    .byte 0x00, 0x00, 0x00, 0x00                         # channels 0-3: nothing
    .byte 0x0A, 0x01, 0x05, 0x00                         # EEPROM write, block 0
    .byte 0x4F, 0x52, 0x56, 0x45, 0x58, 0x45, 0x45, 0x50 # "ORVEXEEP"
    .byte 0x00                                           # reply
    .byte 0x0A, 0x01, 0x05, 0x3F                         # EEPROM write, block 63
    .byte 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF
    .byte 0x00
    .byte 0xFE                                           # end of the list
    .space 64 - 31 - 1
    .byte 0x01                                           # control byte: run the commands
pif_answer:
    .space 64
