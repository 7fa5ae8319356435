// Test helpers for textures: texels placed straight into texture memory, and colour registers compared
// and printed whole.
#pragma once

#include <ostream>

#include "rdp_fixture.h"

inline bool operator==(const RdpColor& a, const RdpColor& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}
inline std::ostream& operator<<(std::ostream& os, const RdpColor& c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

// TMEM halfword `index`, and byte `address` of the console's big-endian view.
inline void tmem_put_halfword(u32 index, u16 value) { rdp_globals.texture.tmem.halfwords[index & 0x7FF] = value; }
inline void tmem_put_byte(u32 address, u8 value) {
    u16& h = rdp_globals.texture.tmem.halfwords[(address >> 1) & 0x7FF];
    h = (address & 1) ? static_cast<u16>((h & 0xFF00) | value) : static_cast<u16>((h & 0xFF) | (value << 8));
}
