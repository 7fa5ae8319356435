// A machine with a cartridge ROM and optional save images for the PI's tests, driven through the bus
// and clocked one RCP event at a time.
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "core/mapped_file.h"
#include "core/mi.h"
#include "programs/cart/cart_image.h"
#include "support/machine.h"

namespace pi_test {

constexpr u32 PI_DRAM_ADDR = 0x04600000;
constexpr u32 PI_CART_ADDR = 0x04600004;
constexpr u32 PI_RD_LEN = 0x04600008;
constexpr u32 PI_WR_LEN = 0x0460000C;
constexpr u32 PI_STATUS = 0x04600010;

// Bytes of the machine record that follow RDRAM: a transfer clipped at the end of RDRAM leaves them be.
inline std::vector<u8> after_rdram(const Device* d) {
    const u8* begin = d->ri.rdram + kRdramSize;
    const u8* end = reinterpret_cast<const u8*>(d) + sizeof(Device);
    return {begin, end};
}

// An image with guard bytes after its mapped size, so a write past the end shows.
struct SaveImage {
    std::vector<u8> bytes;
    MappedFile file{};
    SaveImage(u64 size, u8 fill) : bytes(size + 256, fill) {
        std::fill(bytes.begin() + static_cast<long>(size), bytes.end(), u8{0xA7});
        file.data = bytes.data();
        file.size = size;
        file.file = -1;
    }
    bool guard_intact() const {
        for (u64 i = file.size; i < bytes.size(); ++i)
            if (bytes[i] != 0xA7) return false;
        return true;
    }
};

struct PiMachine : BusMachine {
    std::vector<u8> rom;

    explicit PiMachine(u64 rom_size = 0x2000, MappedFile* sram = nullptr, MappedFile* flash = nullptr,
                       std::span<const u8> dd_ipl = {}, std::span<const u8> dd_disk = {}) {
        rom.resize(rom_size);
        for (u64 i = 0; i < rom_size; ++i) rom[i] = static_cast<u8>(i * 7 + 3);
        // Construction refuses a cartridge whose boot chip it does not know: the last boot-code word
        // makes the common one's CRC.
        if (rom_size >= 0x1000) cart_forge_crc(rom, 0x40, 0x1000, 0xFFC, kCommonBootCodeCrc);
        MachineConfig config = headless_config();
        config.cart_rom = rom_size ? rom.data() : nullptr;
        config.cart_size = rom_size;
        config.sram = sram;
        config.flash = flash;
        config.dd_ipl = dd_ipl.empty() ? nullptr : dd_ipl.data();
        config.dd_ipl_size = dd_ipl.size();
        config.dd_disk = dd_disk.empty() ? nullptr : dd_disk.data();
        config.dd_disk_size = dd_disk.size();
        construct(config);
    }

    bool pi_interrupt() const { return raised(MiInterruptBit::PI); }

    // Clocks RCP cycles until the PI interrupt rises (at most `limit`); returns the cycles it took.
    u64 run_until_interrupt(u64 limit = 1u << 24) {
        for (u64 cycle = 1; cycle <= limit; ++cycle) {
            pi_dma_event(&d->pi);
            if (pi_interrupt()) return cycle;
        }
        return 0;
    }

    // A whole DMA: addresses, the length write, and the countdown run out.
    void dma(u32 dram, u32 cart, u32 length_register, bool to_cart) {
        store(PI_DRAM_ADDR, dram);
        store(PI_CART_ADDR, cart);
        store(to_cart ? PI_RD_LEN : PI_WR_LEN, length_register);
        ASSERT_NE(run_until_interrupt(), 0u);
        store(PI_STATUS, 0x2);  // acknowledge
    }
};

}  // namespace pi_test
