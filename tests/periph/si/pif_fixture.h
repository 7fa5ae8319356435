// A machine whose PIF is driven the way a game drives it: command bytes placed in RDRAM, PIF_ADDR_WR64B,
// then PIF_ADDR_RD64B, and the answer read back from RDRAM.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "support/machine.h"

namespace pif_test {

constexpr u32 SI_DRAM_ADDR = 0x04800000;
constexpr u32 SI_PIF_ADDR_RD64B = 0x04800004;
constexpr u32 SI_PIF_ADDR_WR64B = 0x04800010;
constexpr u32 SI_STATUS = 0x04800018;
constexpr u32 MI_INTR = 0x04300008;
constexpr u32 kCommandsAt = 0x1000;
constexpr u32 kAnswerAt = 0x2000;

using PifBlock = std::array<u8, 64>;

// A block starting with the given bytes, the rest `fill`, and the control byte last.
inline PifBlock pif_block(std::initializer_list<u8> bytes, u8 control = 0x01, u8 fill = 0x00) {
    PifBlock block;
    block.fill(fill);
    std::copy(bytes.begin(), bytes.end(), block.begin());
    block[63] = control;
    return block;
}

inline u32 load(Device* device, u32 address) { return bus_load(device, address); }

inline void si_write_block(Device* device, const PifBlock& block) {
    std::memcpy(device->ri.rdram + kCommandsAt, block.data(), 64);
    bus_store_word(device, SI_DRAM_ADDR, kCommandsAt);
    bus_store_word(device, SI_PIF_ADDR_WR64B, 0x1FC007C0);
}

inline PifBlock si_read_block(Device* device) {
    bus_store_word(device, SI_DRAM_ADDR, kAnswerAt);
    bus_store_word(device, SI_PIF_ADDR_RD64B, 0x1FC007C0);
    PifBlock answer;
    std::memcpy(answer.data(), device->ri.rdram + kAnswerAt, 64);
    return answer;
}

// One full exchange.
inline PifBlock pif_exchange(Device* device, const PifBlock& block) {
    si_write_block(device, block);
    return si_read_block(device);
}

inline std::vector<u8> bytes_at(const PifBlock& block, u32 offset, u32 count) {
    return {block.begin() + offset, block.begin() + offset + count};
}

}  // namespace pif_test
