// Fixed-width integer names and the few bit and arithmetic helpers every component uses.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;
using i8 = std::int8_t;
using i16 = std::int16_t;
using i32 = std::int32_t;
using i64 = std::int64_t;

struct Device;

// Emulated memories hold the console's big-endian byte order; these read and write them on the
// little-endian host.
inline u32 load_be32(const u8* p) {
    u32 v;
    std::memcpy(&v, p, 4);
    return __builtin_bswap32(v);
}
inline void store_be32(u8* p, u32 v) {
    v = __builtin_bswap32(v);
    std::memcpy(p, &v, 4);
}
inline u16 load_be16(const u8* p) {
    u16 v;
    std::memcpy(&v, p, 2);
    return __builtin_bswap16(v);
}
inline void store_be16(u8* p, u16 v) {
    v = __builtin_bswap16(v);
    std::memcpy(p, &v, 2);
}
inline u64 load_be64(const u8* p) {
    u64 v;
    std::memcpy(&v, p, 8);
    return __builtin_bswap64(v);
}
inline void store_be64(u8* p, u64 v) {
    v = __builtin_bswap64(v);
    std::memcpy(p, &v, 8);
}

// Sign extension of the low 32 bits, the VR4300's rule for every 32-bit result.
constexpr u64 sext32(u32 v) { return static_cast<u64>(static_cast<i64>(static_cast<i32>(v))); }
constexpr u64 sext16(u16 v) { return static_cast<u64>(static_cast<i64>(static_cast<i16>(v))); }
constexpr u64 sext8(u8 v) { return static_cast<u64>(static_cast<i64>(static_cast<i8>(v))); }

// The integer square root: the largest r with r * r <= n, found bit by bit.
constexpr u32 util_isqrt32(u32 n) {
    u32 bit = 0x40000000;
    while (bit > n) bit >>= 2;
    u32 result = 0;
    while (bit != 0) {
        if (n >= result + bit) {
            n -= result + bit;
            result = (result + 2 * bit) >> 1;
        } else {
            result >>= 1;
        }
        bit >>= 2;
    }
    return result;
}
