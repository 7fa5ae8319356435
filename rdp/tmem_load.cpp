// The texture loader: every load command copies texels from RDRAM into texture memory here, 8 bytes
// per step, placed as the texel fetch and copy mode read them back.
//
// The hardware walks the load like a primitive: its rectangle arrives in the edge-word layout of a
// primitive command, the span table serves as scratch for each line's extent and start coordinates, and
// the texture steps of the span setup are left holding the load's steps. Within a line each step writes
// one halfword into each of the four banks: on odd rows the two 32-bit halves of every TMEM word are
// exchanged, a 32-bit texel is split into red-green in the lower half and blue-alpha at the same place in
// the upper half, and a YUV pair puts its chroma bytes in the lower half and its luma bytes in the upper.
//
// Coordinates and the running T pass 2^31 on long or wrapped loads, so they are stepped as u32 and read
// as i32 only for arithmetic shifts; every TMEM index is masked into range.
#include "rdp/rdp.h"

namespace {

constexpr RdpGlobals& g = rdp_globals;

constexpr i32 sign_extend(u32 v, int bits) { return static_cast<i32>(v << (32 - bits)) >> (32 - bits); }
constexpr i32 sar(u32 v, int n) { return static_cast<i32>(v) >> n; }

constexpr u32 kLoadTlut = 0x30;
constexpr u32 kLoadBlock = 0x33;

enum class Layout { Plain, Rgba32, Yuv };

// The 8 bytes at RDRAM byte address `a` as a big-endian value, out of the four words from the 8-byte
// boundary at or below it; a word beyond the RDRAM limit reads as 0. A palette load of an even address
// sees its halfword in all four lanes.
u64 read_rdram_8(u32 a, bool tlut) {
    const u32 limit = g.fetch.rdram_word_limit;
    const u32 first = (a >> 2) & 0x1FFFFE;
    u8 window[16];
    for (u32 k = 0; k < 4; ++k) {
        const u32 index = (first + k) & 0x1FFFFF;
        store_be32(window + 4 * k, index > limit ? 0 : load_be32(g.rdram + index * 4));
    }
    const u32 offset = a & 7;
    if (tlut && (offset & 1) == 0) {
        const u64 h = load_be16(window + offset);
        return h * 0x0001000100010001ull;
    }
    return load_be64(window + offset);
}

}  // namespace

void rdp_tmem_load(const LoadRectangle* rect) {
    const u32* w = rect->words;
    const u32 command = (w[0] >> 24) & 0x3F;
    const i32 tile_index = static_cast<i32>((w[0] >> 16) & 7);
    const TileDescriptor& tile = g.texture.tiles[tile_index];
    g.rgba16_view.valid = false;

    // 1. The load leaves its steps in the span setup, as a primitive would.
    const u32 s_step = (w[7] & 0xFFFF0000) | ((w[6] >> 21) << 5);
    const u32 t_step = (w[7] << 16) | (w[6] & 0xFFE0);
    g.walker.primitive_max_level = 0;
    g.walker.steps.ds_dx = static_cast<i32>(s_step);
    g.walker.steps.dt_dx = static_cast<i32>(t_step);
    g.walker.steps.dw_dx = 0;

    // 2. The rectangle.
    const i32 yl = sign_extend(w[0], 14);
    const i32 ym = sign_extend(w[1] >> 16, 14);
    const i32 yh = sign_extend(w[1], 14);
    const i32 xl = sign_extend(w[2], 28);
    const i32 xh = sign_extend(w[3], 28);
    const i32 xm = sign_extend(w[4], 28);
    const u32 t_line_step = w[9] << 16;
    const u32 s_start = w[5] & 0xFFFF0000;
    const u32 t_start = w[5] << 16;

    // 3. Each line's extent and start coordinates, walked in quarter lines.
    const i32 x_start = xh >> 16;
    const i32 x_start_bound = x_start & 0xFFF;
    i32 minor_x = xm;
    u32 running_t = t_start;
    i32 x_end = 0, x_begin = 0xFFF;
    for (i32 i = yh & ~3; i <= (yl | 3); ++i) {
        if (i == ym) minor_x = xl;
        if (i >= 0 && i < 4096) {
            SpanLine& line = g.span_table.lines[i >> 2];
            const bool inside = yh <= i && i < yl;
            const i32 minor = (minor_x >> 16) & 0xFFF;
            if ((i & 3) == 0) {
                x_end = inside ? minor : 0;
                x_begin = inside ? x_start_bound : 0xFFF;
                line.unscissored_x = x_start;
                line.s = static_cast<i32>(s_start);
                line.t = static_cast<i32>(running_t & ~0x3FFu);
            } else if (inside) {
                x_end = minor > x_end ? minor : x_end;
                x_begin = x_start_bound < x_begin ? x_start_bound : x_begin;
            }
            if ((i & 3) == 3) {
                line.lx = x_end;
                line.rx = x_begin;
            }
        }
        if ((i & 3) == 3) running_t += t_line_step;
    }

    // 4-6. The cases the loader cannot do stop the rasteriser: a palette of more than one line, and a
    // 4-bit source image.
    if (command == kLoadTlut && (yl >> 2) > (yh >> 2)) {
        g.fetch.rdp_stop_flag = 1;
        return;
    }
    const Layout layout = tile.format == 1                     ? Layout::Yuv
                          : tile.format == 0 && tile.size == 3 ? Layout::Rgba32
                                                               : Layout::Plain;
    const TextureImage& image = g.texture.texture_image;
    const bool tlut = command == kLoadTlut;
    i32 texels_per_step, bytes_per_step;
    switch (image.size) {
        case 0: g.fetch.rdp_stop_flag = 1; return;
        case 1: texels_per_step = 8, bytes_per_step = 8; break;
        case 2: texels_per_step = tlut ? 1 : 4, bytes_per_step = tlut ? 2 : 8; break;
        default: texels_per_step = 2, bytes_per_step = 8; break;
    }
    const int coordinate_shift = command == kLoadBlock || tlut ? 3 : 5;
    const int s_shift = tile.format == 1 || tile.size == 1 ? 1 : tile.size == 0 ? 2 : 0;
    const i32 sl8 = tile.sl * 8, tl8 = tile.tl * 8;
    u16* tmem = g.texture.tmem.halfwords;

    // 7. The lines, from YH to YL (the line index is at most 1023: YL is at most 0xFFF).
    for (i32 y = yh >> 2; y <= yl >> 2; ++y) {
        const SpanLine& line = g.span_table.lines[y];
        const u32 texel = static_cast<u32>(image.width * y + x_start);
        u32 a = image.address + static_cast<u32>(sar(texel << image.size, 1));
        const i32 length = (line.lx - x_start + 1) & 0xFFF;
        if (length == 0) continue;
        const i32 steps = (length + texels_per_step - 1) / texels_per_step;
        u32 s = static_cast<u32>(line.s), t = static_cast<u32>(line.t);
        for (i32 k = 0; k < steps; ++k) {
            const i32 ss = ((sar(s, 16) - sl8) >> coordinate_shift) >> s_shift;
            const i32 st = (sar(t, 16) - tl8) >> coordinate_shift;
            const u32 base = static_cast<u32>(((st * tile.line) & 0x1FF) + tile.tmem_address);
            const u32 sum = (static_cast<u32>(ss) & 0x7FF) + base * 4;
            const bool odd_row = st & 1;
            const u32 swap = odd_row ? 2 : 0;
            const u32 p0 = sum & 0x7FD;
            u32 idx[4];
            for (u32 j = 0; j < 4; ++j) {
                const u32 p = ((j == 3 ? (p0 + 3) & 0x7FF : p0 + j)) ^ swap;
                idx[p & 3] = p & 0x3FF;
            }
            const u32 upper = sum & 0x400;
            const bool pair_swapped = ((ss >> 1) & 1) != (st & 1);

            const u64 q = read_rdram_8(a, tlut);
            const u16 h[4] = {static_cast<u16>(q >> 48), static_cast<u16>(q >> 32), static_cast<u16>(q >> 16),
                              static_cast<u16>(q)};
            switch (layout) {
                case Layout::Plain:
                    for (u32 j = 0; j < 4; ++j) tmem[idx[j] | upper] = h[j ^ swap];
                    break;
                case Layout::Rgba32: {
                    const u32 x = pair_swapped ? idx[2] : idx[0], yy = pair_swapped ? idx[3] : idx[1];
                    tmem[x] = h[0];
                    tmem[yy] = h[2];
                    tmem[x | 0x400] = h[1];
                    tmem[yy | 0x400] = h[3];
                    break;
                }
                case Layout::Yuv: {
                    const u32 x = pair_swapped ? idx[2] : idx[0], yy = pair_swapped ? idx[3] : idx[1];
                    auto byte = [q](int n) { return static_cast<u32>(q >> (56 - 8 * n)) & 0xFF; };
                    tmem[x] = static_cast<u16>((byte(0) << 8) | byte(2));
                    tmem[yy] = static_cast<u16>((byte(4) << 8) | byte(6));
                    tmem[x | 0x400] = static_cast<u16>((byte(1) << 8) | byte(3));
                    tmem[yy | 0x400] = static_cast<u16>((byte(5) << 8) | byte(7));
                    break;
                }
            }
            s = (s + s_step) & ~0x1Fu;
            t = (t + t_step) & ~0x1Fu;
            a += static_cast<u32>(bytes_per_step);
        }
    }
}
