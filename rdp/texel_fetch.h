// The texel fetch: integer texel coordinates of a tile to colour values, read from texture memory the
// way the loader wrote it. Four entry points: one texel or a 2 x 2 quad, each decoded directly by the
// tile's `fetch_index` or through the palette in the upper half of TMEM by its `palette_class`. The quad
// versions give exactly the four single fetches; they choose the decoder once for all four.
//
// A row starts at TMEM word tbase = line x t + tmem_address (32-bit, unmasked); a 4-bit texel is a
// nibble of byte (tbase x 16 + s) >> 1 (high nibble for even s), an 8-bit texel byte tbase x 8 + s, a
// 16-bit texel halfword tbase x 4 + s. Odd rows have the two 32-bit halves of each word exchanged, so
// their byte addresses are XORed with 4 and halfword indices with 2. Every address is masked into TMEM.
//
// Defined inline: the samplers run these once or four times per textured pixel and cycle.
#pragma once

#include <emmintrin.h>

#include "rdp/state.h"

namespace rdp_fetch {

struct Row {
    u32 tbase;
    u32 byte_swap;      // 4 on odd rows
    u32 halfword_swap;  // 2 on odd rows
};

inline Row row_of(const TileDescriptor& tile, i32 t) {
    const u32 odd = static_cast<u32>(t) & 1;
    return {static_cast<u32>(tile.line) * static_cast<u32>(t) + static_cast<u32>(tile.tmem_address), odd << 2,
            odd << 1};
}

inline u32 nibble_at(const TextureMemory& tmem, const Row& row, u32 s, u32 byte_mask) {
    const u32 byte = tmem.byte((((row.tbase * 16 + s) >> 1) ^ row.byte_swap) & byte_mask);
    return (s & 1) ? byte & 0xF : byte >> 4;
}
inline u32 byte_at(const TextureMemory& tmem, const Row& row, u32 s, u32 byte_mask) {
    return tmem.byte(((row.tbase * 8 + s) ^ row.byte_swap) & byte_mask);
}
inline u32 halfword_index(const Row& row, u32 s) { return (row.tbase * 4 + s) ^ row.halfword_swap; }

inline i32 ch(u32 v) { return static_cast<i32>(v); }
inline void set(TexelRegister* out, u32 r, u32 g, u32 b, u32 a) { *out = {ch(r), ch(g), ch(b), ch(a)}; }
inline u32 alpha_of_bit(u32 bit) { return (bit & 1) ? 255 : 0; }

// RGBA 5:5:5:1 to 8-bit channels.
inline void set_rgba5551(TexelRegister* out, const u8* expand, u32 h) {
    set(out, expand[h >> 11], expand[(h >> 6) & 31], expand[(h >> 1) & 31], alpha_of_bit(h));
}

// The direct decoders, grouped by what they read and how they decode it.
enum class Direct { Nibble17, NibbleCi, NibbleIa, Byte, ByteIa, ByteYuv, Rgba16, Rgba32, Yuv16, Halfword, Ia16, None };

constexpr Direct kDirectByFetchIndex[32] = {
    Direct::Nibble17, Direct::Byte,    Direct::Rgba16,   Direct::Rgba32,    // RGBA 4, 8, 16, 32
    Direct::ByteYuv,  Direct::ByteYuv, Direct::Yuv16,    Direct::Yuv16,     // YUV
    Direct::NibbleCi, Direct::Byte,    Direct::Halfword, Direct::Halfword,  // CI
    Direct::NibbleIa, Direct::ByteIa,  Direct::Ia16,     Direct::Halfword,  // IA
    Direct::Nibble17, Direct::Byte,    Direct::Halfword, Direct::Halfword,  // I
    Direct::None,     Direct::None,    Direct::None,     Direct::None,      // formats 5-7 read nothing
    Direct::None,     Direct::None,    Direct::None,     Direct::None,      //
    Direct::None,     Direct::None,    Direct::None,     Direct::None,      //
};

template <Direct kKind>
inline void read_direct(TexelRegister* out, const RdpGlobals& g, const TileDescriptor& tile, const Row& row, u32 s) {
    const TextureMemory& tmem = g.texture.tmem;
    if constexpr (kKind == Direct::Nibble17) {
        const u32 v = nibble_at(tmem, row, s, 0xFFF) * 17;
        set(out, v, v, v, v);
    } else if constexpr (kKind == Direct::NibbleCi) {
        const u32 v = ((static_cast<u32>(tile.palette) << 4) | nibble_at(tmem, row, s, 0xFFF)) & 255;
        set(out, v, v, v, v);
    } else if constexpr (kKind == Direct::NibbleIa) {
        const u32 n = nibble_at(tmem, row, s, 0xFFF);
        const u32 i = n & 0xE;
        const u32 v = ((i << 4) | (i << 1) | (i >> 2)) & 255;
        set(out, v, v, v, alpha_of_bit(n));
    } else if constexpr (kKind == Direct::Byte) {
        const u32 v = byte_at(tmem, row, s, 0xFFF);
        set(out, v, v, v, v);
    } else if constexpr (kKind == Direct::ByteIa) {
        const u32 v = byte_at(tmem, row, s, 0xFFF);
        const u32 i = (v & 0xF0) | (v >> 4);
        set(out, i, i, i, (v & 0xF) * 17);
    } else if constexpr (kKind == Direct::ByteYuv) {
        const u32 v = byte_at(tmem, row, s, 0x7FF);
        set(out, (v - 128) & 0x1FF, (v - 128) & 0x1FF, v, v);
    } else if constexpr (kKind == Direct::Rgba16) {
        set_rgba5551(out, g.tables.Expand5To8Table, tmem.halfword(halfword_index(row, s) & 0x7FF));
    } else if constexpr (kKind == Direct::Rgba32) {
        const u32 index = halfword_index(row, s) & 0x3FF;
        const u32 lo = tmem.halfword(index), up = tmem.halfword(index | 0x400);
        set(out, lo >> 8, lo & 255, up >> 8, up & 255);
    } else if constexpr (kKind == Direct::Yuv16) {
        // Luma from the upper half, the chroma pair from the lower half at half the address.
        const u32 b = row.tbase * 8 + s;
        const u32 y = tmem.byte(((b ^ row.byte_swap) & 0x7FF) | 0x800);
        const u32 uv = tmem.halfword(((b >> 1) ^ row.halfword_swap) & 0x3FF);
        set(out, ((uv >> 8) - 128) & 0x1FF, ((uv & 255) - 128) & 0x1FF, y, y);
    } else if constexpr (kKind == Direct::Halfword) {
        const u32 h = tmem.halfword(halfword_index(row, s) & 0x7FF);
        set(out, h >> 8, h & 255, h >> 8, alpha_of_bit(h));
    } else if constexpr (kKind == Direct::Ia16) {
        const u32 h = tmem.halfword(halfword_index(row, s) & 0x7FF);
        set(out, h >> 8, h >> 8, h >> 8, h & 255);
    }
    // Direct::None: formats 5-7 leave the register as it was.
}

// The palette index decoders by `palette_class`.
enum class Index { Nibble, NibbleYuv, Byte, Halfword };

constexpr Index kIndexByPaletteClass[16] = {
    Index::Nibble,   Index::Nibble,   Index::Nibble,   Index::NibbleYuv,  // 4-bit
    Index::Byte,     Index::Byte,     Index::Byte,     Index::Byte,       // 8-bit
    Index::Halfword, Index::Halfword, Index::Halfword, Index::Byte,       // 16-bit (YUV by byte)
    Index::Halfword, Index::Halfword, Index::Halfword, Index::Byte,       // 32-bit (YUV by byte)
};

template <Index kKind>
inline u32 palette_index(const TextureMemory& tmem, const TileDescriptor& tile, const Row& row, u32 s) {
    const u32 palette = static_cast<u32>(tile.palette) << 4;
    if constexpr (kKind == Index::Nibble) {
        return palette | nibble_at(tmem, row, s, 0x7FF);
    } else if constexpr (kKind == Index::NibbleYuv) {
        const u32 byte = byte_at(tmem, row, s, 0x7FF);
        return palette | ((s & 1) ? byte & 0xF : byte >> 4);
    } else if constexpr (kKind == Index::Byte) {
        return byte_at(tmem, row, s, 0x7FF);
    } else {
        return tmem.halfword(halfword_index(row, s) & 0x3FF) >> 8;
    }
}

// Entry `index` sits in bank 0 of TMEM word 0x100 + index.
inline void read_palette_entry(TexelRegister* out, const RdpGlobals& g, u32 index) {
    const u32 e = g.texture.tmem.halfword(0x400 + 4 * (index & 0xFF));
    if (g.mode.tlut_type_ia) {
        set(out, e >> 8, e >> 8, e >> 8, e & 255);
    } else {
        set_rgba5551(out, g.tables.Expand5To8Table, e);
    }
}

template <Index kKind>
inline void read_palette(TexelRegister* out, const RdpGlobals& g, const TileDescriptor& tile, const Row& row, u32 s) {
    read_palette_entry(out, g, palette_index<kKind>(g.texture.tmem, tile, row, s));
}

// A quad as the filter takes it: 16-bit channels of texels 0 and 1 interleaved, [r0 r1 g0 g1 b0 b1 a0 a1],
// and those of texels 2 and 3 likewise. Texel k of the footprint (s0, t0), (s1, t0), (s0, t1), (s1, t1).
struct QuadLanes {
    __m128i texels01, texels23;
};

// Two texels' registers into the interleaved form.
inline __m128i interleave(const TexelRegister& a, const TexelRegister& b) {
    __m128i va, vb;
    std::memcpy(&va, &a, sizeof va);
    std::memcpy(&vb, &b, sizeof vb);
    const __m128i packed = _mm_packs_epi32(va, vb);  // [r0 g0 b0 a0 r1 g1 b1 a1]
    return _mm_unpacklo_epi16(packed, _mm_unpackhi_epi64(packed, packed));
}

// And back: the first texel from the low halves of each 32-bit lane, the second from the high halves.
inline void split(__m128i lanes, TexelRegister* a, TexelRegister* b) {
    const __m128i va = _mm_srai_epi32(_mm_slli_epi32(lanes, 16), 16), vb = _mm_srai_epi32(lanes, 16);
    std::memcpy(a, &va, sizeof va);
    std::memcpy(b, &vb, sizeof vb);
}

// Two RGBA 5:5:5:1 halfwords decoded side by side: each field moved to the top of a 16-bit lane by a
// multiply and back down, widened as E[i] = i x 8 | i >> 2; the alpha lanes from bit 0.
inline __m128i decode_rgba5551_pair(u32 h0, u32 h1) {
    const __m128i v = _mm_set1_epi32(static_cast<int>(h0 | (h1 << 16)));
    const __m128i fields = _mm_srli_epi16(_mm_mullo_epi16(v, _mm_setr_epi16(1, 1, 32, 32, 1024, 1024, 0, 0)), 11);
    const __m128i widened = _mm_or_si128(_mm_slli_epi16(fields, 3), _mm_srli_epi16(fields, 2));
    const __m128i alpha =
        _mm_and_si128(_mm_srai_epi16(_mm_slli_epi16(v, 15), 15), _mm_setr_epi16(0, 0, 0, 0, 0, 0, 255, 255));
    return _mm_or_si128(widened, alpha);
}

// `Rgba16View` made valid: eight halfwords at a time decoded as `decode_rgba5551_pair` does.
inline const Rgba16View& rgba16_view(RdpGlobals& g) {
    Rgba16View& view = g.rgba16_view;
    if (view.valid) return view;
    const __m128i five = _mm_set1_epi16(31);
    auto widen = [](__m128i f) { return _mm_or_si128(_mm_slli_epi16(f, 3), _mm_srli_epi16(f, 2)); };
    for (u32 h = 0; h < 2048; h += 8) {
        __m128i v;
        std::memcpy(&v, g.texture.tmem.halfwords + h, sizeof v);
        const __m128i r = widen(_mm_srli_epi16(v, 11));
        const __m128i gr = widen(_mm_and_si128(_mm_srli_epi16(v, 6), five));
        const __m128i b = widen(_mm_and_si128(_mm_srli_epi16(v, 1), five));
        const __m128i a = _mm_and_si128(_mm_srai_epi16(_mm_slli_epi16(v, 15), 15), _mm_set1_epi16(255));
        const __m128i rg_low = _mm_unpacklo_epi16(r, gr), ba_low = _mm_unpacklo_epi16(b, a);
        const __m128i rg_high = _mm_unpackhi_epi16(r, gr), ba_high = _mm_unpackhi_epi16(b, a);
        const __m128i texels[4] = {_mm_unpacklo_epi32(rg_low, ba_low), _mm_unpackhi_epi32(rg_low, ba_low),
                                   _mm_unpacklo_epi32(rg_high, ba_high), _mm_unpackhi_epi32(rg_high, ba_high)};
        std::memcpy(view.texels[h], texels, sizeof texels);
    }
    view.valid = true;
    return view;
}

template <Direct kKind>
inline QuadLanes read_direct_quad(const RdpGlobals& g, const TileDescriptor& tile, u32 s0, u32 s1, const Row& r0,
                                  const Row& r1) {
    if constexpr (kKind == Direct::Rgba16) {
        const TextureMemory& tmem = g.texture.tmem;
        auto at = [&](const Row& row, u32 s) { return u32{tmem.halfword(halfword_index(row, s) & 0x7FF)}; };
        return {decode_rgba5551_pair(at(r0, s0), at(r0, s1)), decode_rgba5551_pair(at(r1, s0), at(r1, s1))};
    } else {
        // Formats 5-7 read nothing and stay zero.
        TexelRegister q[4] = {};
        read_direct<kKind>(&q[0], g, tile, r0, s0);
        read_direct<kKind>(&q[1], g, tile, r0, s1);
        read_direct<kKind>(&q[2], g, tile, r1, s0);
        read_direct<kKind>(&q[3], g, tile, r1, s1);
        return {interleave(q[0], q[1]), interleave(q[2], q[3])};
    }
}

template <Index kKind>
inline QuadLanes read_palette_quad(const RdpGlobals& g, const TileDescriptor& tile, u32 s0, u32 s1, const Row& r0,
                                   const Row& r1) {
    const TextureMemory& tmem = g.texture.tmem;
    auto entry = [&](const Row& row, u32 s) {
        return u32{tmem.halfword(0x400 + 4 * (palette_index<kKind>(tmem, tile, row, s) & 0xFF))};
    };
    const u32 e0 = entry(r0, s0), e1 = entry(r0, s1), e2 = entry(r1, s0), e3 = entry(r1, s1);
    if (!g.mode.tlut_type_ia) return {decode_rgba5551_pair(e0, e1), decode_rgba5551_pair(e2, e3)};
    TexelRegister q[4];
    const u32 e[4] = {e0, e1, e2, e3};
    for (u32 k = 0; k < 4; ++k) set(&q[k], e[k] >> 8, e[k] >> 8, e[k] >> 8, e[k] & 255);
    return {interleave(q[0], q[1]), interleave(q[2], q[3])};
}

// Calls `f` with the decoder of the tile as a compile-time constant.
template <typename F>
inline void with_direct(const TileDescriptor& tile, F&& f) {
    switch (kDirectByFetchIndex[tile.fetch_index & 31]) {
        case Direct::Nibble17: f.template operator()<Direct::Nibble17>(); break;
        case Direct::NibbleCi: f.template operator()<Direct::NibbleCi>(); break;
        case Direct::NibbleIa: f.template operator()<Direct::NibbleIa>(); break;
        case Direct::Byte: f.template operator()<Direct::Byte>(); break;
        case Direct::ByteIa: f.template operator()<Direct::ByteIa>(); break;
        case Direct::ByteYuv: f.template operator()<Direct::ByteYuv>(); break;
        case Direct::Rgba16: f.template operator()<Direct::Rgba16>(); break;
        case Direct::Rgba32: f.template operator()<Direct::Rgba32>(); break;
        case Direct::Yuv16: f.template operator()<Direct::Yuv16>(); break;
        case Direct::Halfword: f.template operator()<Direct::Halfword>(); break;
        case Direct::Ia16: f.template operator()<Direct::Ia16>(); break;
        case Direct::None: break;
    }
}

template <typename F>
inline void with_palette_index(const TileDescriptor& tile, F&& f) {
    switch (kIndexByPaletteClass[tile.palette_class & 15]) {
        case Index::Nibble: f.template operator()<Index::Nibble>(); break;
        case Index::NibbleYuv: f.template operator()<Index::NibbleYuv>(); break;
        case Index::Byte: f.template operator()<Index::Byte>(); break;
        case Index::Halfword: f.template operator()<Index::Halfword>(); break;
    }
}

// The quad of `tile` at (s0 | s1, t0 | t1), directly or through the palette; zero for formats 5-7.
inline QuadLanes read_quad(bool palette, i32 s0, i32 s1, i32 t0, i32 t1, i32 tile) {
    const RdpGlobals& g = rdp_globals;
    const TileDescriptor& d = g.texture.tiles[tile & 7];
    const Row r0 = row_of(d, t0), r1 = row_of(d, t1);
    const u32 u0 = static_cast<u32>(s0), u1 = static_cast<u32>(s1);
    QuadLanes q = {_mm_setzero_si128(), _mm_setzero_si128()};
    if (palette) {
        with_palette_index(d, [&]<Index kKind>() { q = read_palette_quad<kKind>(g, d, u0, u1, r0, r1); });
    } else {
        with_direct(d, [&]<Direct kKind>() { q = read_direct_quad<kKind>(g, d, u0, u1, r0, r1); });
    }
    return q;
}

}  // namespace rdp_fetch

// Texel (s, t) of `tile`, decoded by its `fetch_index`; formats 5-7 leave `out` unchanged.
inline void rdp_texel_read_one(TexelRegister* out, i32 s, i32 t, i32 tile) {
    using namespace rdp_fetch;
    const RdpGlobals& g = rdp_globals;
    const TileDescriptor& d = g.texture.tiles[tile & 7];
    const Row row = row_of(d, t);
    with_direct(d, [&]<Direct kKind>() { read_direct<kKind>(out, g, d, row, static_cast<u32>(s)); });
}

// The palette entry of texel (s, t) of `tile`, indexed by its `palette_class`.
inline void rdp_texel_read_one_palette(TexelRegister* out, i32 s, i32 t, i32 tile) {
    using namespace rdp_fetch;
    const RdpGlobals& g = rdp_globals;
    const TileDescriptor& d = g.texture.tiles[tile & 7];
    const Row row = row_of(d, t);
    with_palette_index(d, [&]<Index kKind>() { read_palette<kKind>(out, g, d, row, static_cast<u32>(s)); });
}

// The bilinear footprint: out0 (s0, t0), out1 (s1, t0), out2 (s0, t1), out3 (s1, t1); formats 5-7 leave
// all four unchanged.
inline void rdp_texel_read_2x2(TexelRegister* out0, TexelRegister* out1, TexelRegister* out2, TexelRegister* out3,
                               i32 s0, i32 s1, i32 t0, i32 t1, i32 tile) {
    const i32 fetch_index = rdp_globals.texture.tiles[tile & 7].fetch_index;
    if (rdp_fetch::kDirectByFetchIndex[fetch_index & 31] == rdp_fetch::Direct::None) return;
    const rdp_fetch::QuadLanes q = rdp_fetch::read_quad(false, s0, s1, t0, t1, tile);
    rdp_fetch::split(q.texels01, out0, out1);
    rdp_fetch::split(q.texels23, out2, out3);
}

inline void rdp_texel_read_2x2_palette(TexelRegister* out0, TexelRegister* out1, TexelRegister* out2,
                                       TexelRegister* out3, i32 s0, i32 s1, i32 t0, i32 t1, i32 tile) {
    const rdp_fetch::QuadLanes q = rdp_fetch::read_quad(true, s0, s1, t0, t1, tile);
    rdp_fetch::split(q.texels01, out0, out1);
    rdp_fetch::split(q.texels23, out2, out3);
}
