// Cart ROM images for the transfer-pak tests, each made so that the byte read names the offset it came
// from: no wrong offset can read the right value by chance.
#pragma once

#include <vector>

#include "core/types.h"

namespace tpak_test {

inline std::vector<u8> rom_image(u64 size, u8 (*byte_at)(u64 offset)) {
    std::vector<u8> rom(size);
    for (u64 o = 0; o < size; ++o) rom[o] = byte_at(o);
    return rom;
}

// 128 KB, eight banks: each 16-byte row of bank b reads b0 b1 ... bF.
inline std::vector<u8> rom_128k() {
    return rom_image(0x20000, [](u64 o) { return static_cast<u8>(((o >> 14) << 4) | (o & 0x0F)); });
}

// 512 KB: every byte holds its bank number.
inline std::vector<u8> rom_512k() {
    return rom_image(0x80000, [](u64 o) { return static_cast<u8>(o >> 14); });
}

// 20 KB, not a whole number of banks: every byte holds its page number.
inline std::vector<u8> rom_20k() {
    return rom_image(0x5000, [](u64 o) { return static_cast<u8>(o >> 8); });
}

}  // namespace tpak_test
