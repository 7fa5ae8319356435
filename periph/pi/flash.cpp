// Cartridge domain 2: the battery-backed save memory. SRAM moves only by PI DMA; the FlashRAM takes
// command words in its window and moves pages by DMA, and its 64-bit status can be read either way. Both
// images are save files mapped read-write, so every change reaches the file at once.
#include <algorithm>
#include <cstdio>

#include "core/device.h"
#include "core/mapped_file.h"
#include "periph/pi/pi.h"

namespace {

namespace FlashCommand {
constexpr u32 SET_ERASE_OFFSET = 0x4B;
constexpr u32 ERASE_MODE = 0x78;
constexpr u32 SET_WRITE_OFFSET = 0xA5;
constexpr u32 WRITE_MODE = 0xB4;
constexpr u32 EXECUTE = 0xD2;
constexpr u32 STATUS_MODE = 0xE1;
constexpr u32 READ_MODE = 0xF0;
}  // namespace FlashCommand

namespace FlashStatus {
constexpr u64 ERASE = 0x1111800800C20000;
constexpr u64 WRITE = 0x1111800400C20000;
constexpr u64 STATUS = 0x1111800100C20000;
constexpr u64 READ = 0x11118004F0000000;
}  // namespace FlashStatus

constexpr u32 kCartFlashCommandIgnored = 0x08000000;

u64 flash_size(const PiDevice* pi) { return pi->flash_data ? std::min<u64>(pi->flash->size, kFlashRamSize) : 0; }

u8* sram_data(const PiDevice* pi) { return pi->sram ? pi->sram->data : nullptr; }

// Erase or program the selected page; a page that does not lie wholly inside the image is left alone.
void flash_execute(PiDevice* pi) {
    if (pi->flash_offset + kFlashRamPageBytes > flash_size(pi)) return;
    u8* page = pi->flash_data + pi->flash_offset;
    if (pi->flash_mode == FlashRamMode::Erase) {
        std::memset(page, 0xFF, kFlashRamPageBytes);
    } else if (pi->flash_mode == FlashRamMode::PageWrite) {
        // The source is clipped to RDRAM; bytes beyond its end keep the page's old contents.
        pi_copy_from_rdram(pi, page, static_cast<u32>(pi->flash_rdram_source), kFlashRamPageBytes);
    }
}

}  // namespace

int cart_flash_status_read(void* record, u32, u32* word) {
    auto* pi = static_cast<PiDevice*>(record);
    if (!pi->flash_data) return -1;  // the processor reads the bus's preset 0
    *word = static_cast<u32>(pi->flash_status >> 32);
    return 0;
}

int cart_flash_command_write(void* record, u32 address, u32 data, u32) {
    auto* pi = static_cast<PiDevice*>(record);
    if (!pi->flash_data) return 1;
    if (address == kCartFlashCommandIgnored) return 0;
    const u32 argument = data & 0xFFFF;
    switch (data >> 24) {
        case FlashCommand::SET_ERASE_OFFSET: pi->flash_offset = u64{argument} * kFlashRamPageBytes; break;
        case FlashCommand::ERASE_MODE:
            pi->flash_mode = FlashRamMode::Erase;
            pi->flash_status = FlashStatus::ERASE;
            break;
        case FlashCommand::SET_WRITE_OFFSET:
            pi->flash_offset = u64{argument} * kFlashRamPageBytes;
            pi->flash_status = FlashStatus::WRITE;
            break;
        case FlashCommand::WRITE_MODE: pi->flash_mode = FlashRamMode::PageWrite; break;
        case FlashCommand::EXECUTE: flash_execute(pi); break;
        case FlashCommand::STATUS_MODE:
            pi->flash_mode = FlashRamMode::Status;
            pi->flash_status = FlashStatus::STATUS;
            break;
        case FlashCommand::READ_MODE:
            pi->flash_mode = FlashRamMode::Read;
            pi->flash_status = FlashStatus::READ;
            break;
        default: break;
    }
    return 0;
}

// The rest of domain 2 answers processor accesses with a line on standard error and nothing else.
int cart_sram_read_stub(void*, u32, u32*) {
    std::fputs("SRAM read\n", stderr);
    return 0;
}

int cart_sram_write_stub(void*, u32, u32, u32) {
    std::fputs("SRAM write\n", stderr);
    return 0;
}

void cart_save_dma_from_rdram(PiDevice* pi, u32 cart_addr, u32 dram_offset, u32 length) {
    const u32 s = cart_addr & 0xFFFFF;
    if (u8* sram = sram_data(pi); sram && s + length <= kSramSize) {
        const u64 fits = pi->sram->size > s ? pi->sram->size - s : 0;
        pi_copy_from_rdram(pi, sram + s, dram_offset, static_cast<u32>(std::min<u64>(length, fits)));
    } else if (pi->flash_data && pi->flash_mode == FlashRamMode::PageWrite) {
        pi->flash_rdram_source = dram_offset;  // the page is programmed by the execute command
    }
}

void cart_save_dma_to_rdram(PiDevice* pi, u32 cart_addr, u32 dram_offset, u32 length) {
    const u32 s = cart_addr & 0xFFFFF;
    if (const u8* sram = sram_data(pi); sram && s + length <= kSramSize) {
        const u64 fits = pi->sram->size > s ? pi->sram->size - s : 0;
        pi_copy_to_rdram(pi, dram_offset, sram + s, static_cast<u32>(std::min<u64>(length, fits)));
    } else if (pi->flash_data) {
        if (pi->flash_mode == FlashRamMode::Status) {
            u8 bytes[8];
            store_be64(bytes, pi->flash_status);
            pi_copy_to_rdram(pi, dram_offset, bytes, sizeof bytes);
        } else if (pi->flash_mode == FlashRamMode::Read) {
            // Cartridge addresses count 16-bit units of the FlashRAM; the read stops at the image's end.
            const u64 o = u64{s} * 2;
            const u64 size = flash_size(pi);
            if (o < size)
                pi_copy_to_rdram(pi, dram_offset, pi->flash_data + o,
                                 static_cast<u32>(std::min<u64>(length, size - o)));
        }
    }
}
