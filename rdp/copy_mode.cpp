// Copy mode: texels from texture memory straight into the colour image, eight bytes per step, without
// combiner or blender. Each step reads four texels of one row of the tile, one halfword per TMEM bank:
// two texels whose halfwords fall in the same bank share the halfword the first of them read. An alpha
// test can drop pixels, by bit 0 of each 16-bit texel or, for an 8-bit image, by comparing bytes with the
// blend alpha or with dithered thresholds.
//
// The texture coordinates step once per eight bytes written; the level of detail, when on, picks the
// tile for the rest of the primitive from the coordinates one and two steps ahead. A 32-bit colour image
// cannot be copied to: it stops the rasteriser.
#include "rdp/rdp.h"
#include "rdp/texture_lod.h"
#include "rdp/texture_sample.h"

namespace {

constexpr RdpGlobals& g = rdp_globals;

constexpr i32 sar(u32 v, int n) { return static_cast<i32>(v) >> n; }

struct CopyCoords {
    u32 s, t, w;
};

TexCoord divide(const CopyCoords& c) {
    TexCoord out;
    g.walker.texcoord_divide_routine(sar(c.s, 16), sar(c.t, 16), sar(c.w, 16), &out.s, &out.t);
    return out;
}

i32 mirror_and_mask(i32 x, i32 mask, i32 mirror, i32 capped) {
    if (mask == 0) return x;
    if (mirror && ((x >> capped) & 1)) x = ~x;
    return x & static_cast<i32>(g.tables.TileMaskTable[mask]);
}

// The 64 bits one step writes: four texels of row t0 from s0 on, in the output form of the tile.
u64 copy_texels(const TileDescriptor& tile, i32 s0, i32 t0) {
    const TextureMemory& tmem = g.texture.tmem;
    const bool yuv = tile.format == 1;
    const u32 scale = tile.size == 1 || yuv ? 2 : tile.size >= 2 ? 4 : 1;
    const u32 row = static_cast<u32>(tile.line) * static_cast<u32>(t0);
    const u32 base = ((row & 0x1FF) + static_cast<u32>(tile.tmem_address)) * 16;
    const u32 odd_row = (t0 & 1) ? 8 : 0;
    u32 sigma[4], lower[4], upper[4];
    for (i32 k = 0; k < 4; ++k) {
        const i32 s = mirror_and_mask(s0 + k, tile.mask_s, tile.mirror_s, tile.mask_s_capped);
        sigma[k] = (static_cast<u32>(s) * scale) & 0x1FFF;
        upper[k] = (base + sigma[k]) & 0x1FFF;
        lower[k] = upper[k];
    }
    if (yuv) {
        lower[1] = (lower[0] + 2 * (sigma[1] - sigma[0])) & 0x1FFF;
        lower[3] = (lower[1] + (sigma[3] - sigma[0])) & 0x1FFF;
    }
    for (i32 k = 0; k < 4; ++k) {
        lower[k] ^= odd_row;
        upper[k] ^= odd_row;
    }

    // One halfword per bank: the first texel of a bank reads it, later texels of that bank share it.
    auto read_banks = [&](const u32* address, u32 half, u32* value) {
        i32 bank_halfword[4] = {-1, -1, -1, -1};
        for (i32 k = 0; k < 4; ++k) {
            const u32 h = (address[k] >> 2) & 0x3FF;
            if (bank_halfword[h & 3] < 0) bank_halfword[h & 3] = static_cast<i32>(h);
            value[k] = tmem.halfword(static_cast<u32>(bank_halfword[h & 3]) | half);
        }
    };
    u32 lower_value[4], value[4];
    read_banks(lower, 0, lower_value);
    i32 output_size = tile.size;
    if (g.mode.tlut_enable) {
        output_size = 2;
        for (i32 k = 0; k < 4; ++k) {
            const u32 index =
                tile.size == 0
                    ? (((lower_value[k] >> (12 - 4 * (lower[k] & 3))) & 0xF) | (static_cast<u32>(tile.palette) << 4))
                : (lower[k] & 2) ? lower_value[k] & 0xFF
                                 : lower_value[k] >> 8;
            value[k] = tmem.halfword(0x400 + 4 * (index & 0xFF) + static_cast<u32>(k));
        }
    } else {
        u32 upper_value[4];
        read_banks(upper, 0x400, upper_value);
        const bool lower_only = yuv || (tile.format == 0 && tile.size == 3);
        for (i32 k = 0; k < 4; ++k) value[k] = (lower[k] & 0x1000) && !lower_only ? upper_value[k] : lower_value[k];
    }

    if (output_size == 2) return (u64{value[0]} << 48) | (u64{value[1]} << 32) | (u64{value[2]} << 16) | value[3];
    u64 d = (u64{value[2]} << 16) | value[3];
    for (i32 k = 0; k < 4; ++k) {
        const u32 a = lower[k];
        u32 b;
        if (output_size == 0) {
            const u32 n = (value[k] >> (12 - 4 * (a & 3))) & 0xF;
            if (tile.format == 2) {
                b = (static_cast<u32>(tile.palette) << 4) | n;
            } else if (tile.format == 3) {
                const u32 i = n >> 1;
                b = (i << 5) | (i << 2) | (i >> 1);
            } else {
                b = n * 17;
            }
        } else if (output_size == 1) {
            b = (a & 2) ? value[k] & 0xFF : value[k] >> 8;
            if (tile.format == 3) b = (b & 0xF0) | (b >> 4);
        } else {
            b = value[k] >> 8;
        }
        d |= u64{b & 0xFF} << (56 - 8 * k);
    }
    return d;
}

// Which of the eight bytes the alpha test keeps, bit 7 for the first.
u32 alpha_mask(u64 d, i32 image_size) {
    if (!g.mode.alpha_compare_enable) return 0xFF;
    u32 mask = 0;
    if (image_size == 2) {
        for (i32 p = 0; p < 4; ++p)
            if ((d >> (48 - 16 * p)) & 1) mask |= 3u << (6 - 2 * p);
        return mask;
    }
    if (image_size == 0) return 0;
    u32 threshold[4];
    if (g.mode.alpha_dither_enable) {
        const u32 seed = static_cast<u32>(g.dither.rdp_noise_seed) * 214013 + 2531011;
        g.dither.rdp_noise_seed = static_cast<i32>(seed);
        const u32 r = (seed >> 16) & 0xFF;
        threshold[0] = r;
        threshold[1] = ((r << 6) | (r >> 2)) & 0xFF;
        threshold[2] = ((r << 4) | (r >> 4)) & 0xFF;
        threshold[3] = ((r << 2) | (r >> 6)) & 0xFF;
    } else {
        for (u32& t : threshold) t = static_cast<u32>(g.regs.blend_color.a);
    }
    for (i32 p = 0; p < 4; ++p)
        if (((d >> (24 - 8 * p)) & 0xFF) >= threshold[p]) mask |= 3u << (6 - 2 * p);
    return mask;
}

}  // namespace

void rdp_draw_copy_mode(i32 first_line, i32 last_line, i32 tile_argument, i32 left_major) {
    const ColorImage& image = g.regs.color_image;
    if (image.size == 3) {
        g.fetch.rdp_stop_flag = 1;
        return;
    }
    const i32 byte_step = left_major ? 8 : -8;
    const u32 byte_direction = left_major ? 1 : ~0u;
    const SpanSteps& steps = g.walker.steps;
    const u32 sign = left_major ? 1 : ~0u;
    const CopyCoords d = {static_cast<u32>(steps.ds_dx) * sign, static_cast<u32>(steps.dt_dx) * sign,
                          static_cast<u32>(steps.dw_dx) * sign};
    const i32 pixels_per_step = image.size == 2 ? 4 : 8;
    const i32 bytes_per_pixel = image.size == 2 ? 2 : 1;
    const u32 limit = g.copy_fill.rdram_byte_limit;
    i32 tile_index = tile_argument;

    for (i32 j = first_line; j <= last_line; ++j) {
        const SpanLine& line = g.span_table.lines[j];
        if (!line.valid) continue;
        const u32 row = static_cast<u32>(j) * static_cast<u32>(image.width);
        auto offset = [&](i32 x) {
            const u32 pixel = static_cast<u32>(x) + row;
            return image.size == 0 ? pixel : (pixel << image.size) >> 1;
        };
        u32 cur = image.address + offset(line.rx);
        const u32 end = image.address + offset(line.lx);
        const i32 length = left_major ? line.lx - line.rx : line.rx - line.lx;
        if (length < 0) continue;
        CopyCoords c = {static_cast<u32>(line.s), static_cast<u32>(line.t), static_cast<u32>(line.w)};
        i32 remaining = static_cast<i32>(end - cur) + bytes_per_pixel;

        for (i32 k = 0; k * pixels_per_step <= length; ++k) {
            const TexCoord st = divide(c);
            c = {c.s + d.s, c.t + d.t, c.w + d.w};
            const i32 s = rdp_tex_coord_clamp16(st.s), t = rdp_tex_coord_clamp16(st.t);
            if (g.mode.lod_enable) {
                const TexCoord near = divide(c);
                const TexCoord far = divide({c.s + d.s, c.t + d.t, c.w + d.w});
                tile_index = rdp_lod_one_tile(rdp_lod_of_pair(near, far), tile_argument, tile_index);
            }
            const TileDescriptor& tile = g.texture.tiles[tile_index];
            const i32 s0 = (rdp_sample::shift_coordinate(s, tile.shift_s) - tile.sl * 8) >> 5;
            const i32 t0 = mirror_and_mask((rdp_sample::shift_coordinate(t, tile.shift_t) - tile.tl * 8) >> 5,
                                           tile.mask_t, tile.mirror_t, tile.mask_t_capped);

            const u64 data = image.size == 0 ? 0 : copy_texels(tile, s0, t0);
            const u32 mask = alpha_mask(data, image.size);
            i32 n = left_major ? remaining : static_cast<i32>(cur - end) + bytes_per_pixel;
            if (n > 8) n = 8;
            u32 at = cur;
            for (i32 b = 7; b >= 8 - n; --b, at += byte_direction) {
                if (!((mask >> b) & 1)) continue;
                const u32 address = at & 0x7FFFFF;
                if (address > limit) continue;
                const u8 byte = static_cast<u8>(data >> (8 * b));
                g.rdram[address] = byte;
                if (address & 1) g.RdramExtraBits[address >> 1] = (byte & 1) ? 3 : 0;
            }
            cur += static_cast<u32>(byte_step);
            remaining -= byte_step;
        }
    }
}
