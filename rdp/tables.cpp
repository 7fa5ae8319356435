// The rasteriser's eleven lookup tables, built once per construction in this order and never changed
// afterwards. Each rule stands for a small piece of the hardware's arithmetic: depth compression, the
// coverage sample grid, the perspective reciprocal and the blender's normalising divide.
#include <bit>

#include "rdp/rdp.h"

namespace {

// Depth compression by the number of leading ones in bits 17..11: the more there are, the finer the
// mantissa. {shift of the mantissa, base added back on expansion}.
// clang-format off
constexpr struct { u32 shift, base; } kDepthRows[8] = {
    {6, 0x00000}, {5, 0x20000}, {4, 0x30000}, {3, 0x38000},
    {2, 0x3C000}, {1, 0x3E000}, {0, 0x3F000}, {0, 0x3F800},
};
// clang-format on

u32 leading_ones_from_bit17(u32 z) {
    u32 count = 0;
    while (count < 7 && (z & (0x20000u >> count))) ++count;
    return count;
}

void build_depth_tables(RdpLookupTables* t) {
    for (u32 z = 0; z < 0x40000; ++z) {
        const u32 exponent = leading_ones_from_bit17(z);
        const u32 mantissa = (z >> kDepthRows[exponent].shift) & 0x7FF;
        t->DepthCompressTable[z] = static_cast<u16>((exponent << 13) | (mantissa << 2));
    }
    for (u32 i = 0; i < 0x4000; ++i) {
        const u32 exponent = i >> 11, mantissa = i & 0x7FF;
        t->DepthExpandTable[i] =
            static_cast<i32>(((mantissa << kDepthRows[exponent].shift) + kDepthRows[exponent].base) & 0x3FFFF);
    }
}

// The eight samples of a coverage mask on the 4 x 4 grid of a pixel: {mask bit, row, column}.
// clang-format off
constexpr struct { u32 bit, row, column; } kCoverageSamples[8] = {
    {7, 0, 0}, {5, 0, 2}, {6, 1, 1}, {4, 1, 3}, {3, 2, 0}, {1, 2, 2}, {2, 3, 1}, {0, 3, 3},
};
// clang-format on

// Count, centre bit (bit 7), and the x and y offsets of the first covered sample, scanning rows from
// the top and each row from the left.
void build_coverage_info(RdpLookupTables* t) {
    for (u32 m = 0; m < 256; ++m) {
        u32 x = 0, y = 0;
        bool found = false;
        for (const auto& sample : kCoverageSamples) {  // row by row, left to right
            if (!found && (m >> sample.bit) & 1) {
                x = sample.column;
                y = sample.row;
                found = true;
            }
        }
        t->CoverageInfoTable[m][0] = static_cast<u8>(std::popcount(m));
        t->CoverageInfoTable[m][1] = static_cast<u8>(m >> 7);
        t->CoverageInfoTable[m][2] = static_cast<u8>(x);
        t->CoverageInfoTable[m][3] = static_cast<u8>(y);
    }
}

// The reciprocal's piecewise-linear segments over the 14 bits below the leading one of w.
// clang-format off
constexpr i32 kRecipBase[64] = {
    16384, 16132, 15888, 15650, 15420, 15197, 14979, 14769, 14564, 14364, 14170, 13981, 13797, 13618, 13443, 13273,
    13107, 12945, 12788, 12633, 12483, 12336, 12193, 12053, 11916, 11782, 11651, 11523, 11398, 11275, 11155, 11038,
    10923, 10810, 10700, 10592, 10486, 10382, 10280, 10180, 10082,  9986,  9892,  9800,  9709,  9620,  9533,  9447,
     9362,  9279,  9198,  9118,  9039,  8962,  8886,  8812,  8738,  8666,  8595,  8525,  8456,  8389,  8322,  8257,
};
constexpr i32 kRecipSlope[64] = {
    3843, 3851, 3857, 3865, 3872, 3877, 3885, 3890, 3895, 3901, 3906, 3911, 3916, 3920, 3925, 3929,
    3933, 3938, 3940, 3945, 3948, 3952, 3955, 3958, 3961, 3964, 3967, 3970, 3972, 3975, 3978, 3980,
    3982, 3985, 3987, 3989, 3991, 3993, 3995, 3997, 3999, 4001, 4003, 4004, 4006, 4008, 4009, 4010,
    4012, 4014, 4015, 4016, 4018, 4019, 4021, 4021, 4023, 4024, 4025, 4026, 4028, 4028, 4030, 4030,
};
// clang-format on

void build_perspective_recip(RdpLookupTables* t) {
    for (u32 a = 0; a < 0x8000; ++a) {
        const u32 shift = a == 0 ? 14 : 14 - static_cast<u32>(std::bit_width(a) - 1);
        const u32 n = (a << shift) & 0x3FFF;
        const u32 i = n >> 8;
        const i32 f = static_cast<i32>((n & 0xFF) << 2);
        const i32 r = kRecipBase[i] + ((f * (kRecipSlope[i] - 4095)) >> 10);  // the product is never positive
        t->PerspectiveRecipTable[a] = static_cast<i32>(shift | ((static_cast<u32>(r) << 4) & 0x7FFF0));
    }
}

// The blender's divide, one quotient bit per step of a three-bit remainder: divisor code d, 11-bit
// dividend n.
u8 blend_quotient(u32 d, u32 n) {
    u32 r = ((n >> 8) - d) & 7;
    u32 q = 0;
    for (u32 k = 0; k < 8; ++k) {
        const u32 b = (n >> (7 - k)) & 1;
        const bool previous_set = k > 0 && ((q >> (8 - k)) & 1);
        const u32 t = previous_set ? 2 * r + b + 16 - d : 2 * r + b + d;
        r = t & 7;
        if (t & 0x10) q |= 1u << (7 - k);
    }
    return static_cast<u8>(q);
}

}  // namespace

void rdp_build_tables(RdpLookupTables* t) {
    build_depth_tables(t);
    build_coverage_info(t);
    t->FloorLog2Table[0] = 0;
    for (u32 x = 1; x < 256; ++x) t->FloorLog2Table[x] = std::bit_width(x) - 1;
    for (u32 y = 0; y < 32; ++y) t->Expand5To8Table[y] = static_cast<u8>((y * 8) | (y >> 2));
    t->TileMaskTable[0] = 0x3FF;
    for (u32 k = 1; k < 16; ++k) t->TileMaskTable[k] = ((1u << k) - 1) & 0x3FF;
    for (i32 i = 0; i < 512; ++i) {
        t->Clamp9To8Table[i] = i < 256 ? i : i < 384 ? 255 : 0;  // top bits 11: negative
        t->SignExtend9Table[i] = i < 384 ? i : i - 512;
    }
    build_perspective_recip(t);
    for (u32 d = 0; d < 16; ++d)
        for (u32 n = 0; n < 0x800; ++n) t->BlendDivideTable[(d << 11) | n] = blend_quotient(d, n);
    t->PowerOfTwoFloorTable[0] = 0;
    for (u32 v = 1; v < 0x10000; ++v) t->PowerOfTwoFloorTable[v] = static_cast<u16>(std::bit_floor(v));
}
