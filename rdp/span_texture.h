// The texture work of the span renderers: per pixel, the divided coordinates, the level of detail and the
// texel fetches that the renderer's combiner inputs need. The renderers step S, T and W and hand this work
// the pixel's accumulators and their signed x steps.
//
// One-cycle mode fetches `texel0` for the pixel and, when the combiner reads `texel1`, the next pixel's
// texel into `texel1` one step ahead, so each later pixel of a line takes its `texel0` from there. The
// level of detail compares the pixel's next coordinates with farther ones along the line; near the end of
// a line of 8 or more pixels the next line's start stands in for what lies past the end.
//
// Two-cycle mode fetches two texels per pixel from two tiles, and the next-texel renderer the next
// pixel's pair one step ahead (at a line's end one step past it). Its level of detail compares the pixel
// with its x and y neighbours.
#pragma once

#include "rdp/texture_lod.h"
#include "rdp/texture_sample.h"

// S, T and W of a pixel or a neighbour, stepped as the hardware's adders wrap.
struct TexPosition {
    u32 s, t, w;
    TexPosition operator+(const TexPosition& o) const { return {s + o.s, t + o.t, w + o.w}; }
    TexPosition operator-(const TexPosition& o) const { return {s - o.s, t - o.t, w - o.w}; }
};

inline TexCoord rdp_span_divide(const TexPosition& p) {
    TexCoord out;
    rdp_globals.walker.texcoord_divide_routine(static_cast<i32>(p.s) >> 16, static_cast<i32>(p.t) >> 16,
                                               static_cast<i32>(p.w) >> 16, &out.s, &out.t);
    return out;
}

// ---- One-cycle mode ------------------------------------------------------------------------------------

enum class OneCycleTexels { Texel0, NextTexel };

template <OneCycleTexels kTexels>
struct OneCycleTexture {
    i32 tile_argument;
    i32 tile0, tile1;         // the texel-0 and texel-1 tiles; they keep their values from line to line
    i32 held_fraction = 0;    // the next pixel's LOD fraction
    i32 length = 0;           // of the line being drawn
    bool next_valid = false;  // the line below it is drawn
    TexPosition next_start = {0, 0, 0};

    explicit OneCycleTexture(i32 tile) : tile_argument(tile), tile0(tile), tile1(tile) {}

    // Before the first pixel of line y, whose pixels run j = 0 .. line_length. A line past the span table
    // counts as not valid.
    void begin_line(i32 y, i32 line_length) {
        length = line_length;
        const u32 below = static_cast<u32>(y) + 1;
        next_valid = below < kSpanTableLines && g().span_table.lines[below].valid;
        if (next_valid) {
            const SpanLine& next = g().span_table.lines[below];
            next_start = {static_cast<u32>(next.s), static_cast<u32>(next.t), static_cast<u32>(next.w)};
        }
    }

    void pixel(const TexPosition& p, const TexPosition& dx, i32 j) {
        RdpGlobals& gl = g();
        const bool lod_needed = gl.mode.lod_needed;
        const TexPosition next = next_coordinates(p, dx, j);
        if constexpr (kTexels == OneCycleTexels::Texel0) {
            const TexCoord c = rdp_span_divide(p);
            if (lod_needed) current_lod(rdp_span_divide(next), p, dx, j);
            rdp_texture_sample_to_texel0(rdp_tex_coord_clamp16(c.s), rdp_tex_coord_clamp16(c.t), tile0);
        } else {
            const TexCoord cn = rdp_span_divide(next);
            if (j == 0) {
                const TexCoord c = rdp_span_divide(p);
                if (lod_needed) current_lod(cn, p, dx, j);
                rdp_texture_sample_to_texel0(rdp_tex_coord_clamp16(c.s), rdp_tex_coord_clamp16(c.t), tile0);
            } else {
                gl.texels.texel0 = gl.texels.texel1;
                if (lod_needed) gl.span.lod_fraction = held_fraction;
            }
            if (lod_needed) next_lod(p, dx, j);
            rdp_texture_sample_cycle0(&gl.texels.texel1, rdp_tex_coord_clamp16(cn.s), rdp_tex_coord_clamp16(cn.t),
                                      tile1);
        }
    }

private:
    static RdpGlobals& g() { return rdp_globals; }

    bool line_end_uses_next_line(i32 j) const { return j == length && length >= 8 && next_valid; }

    // The next pixel's coordinates: the next line's start at the end of a long line, else one step on.
    TexPosition next_coordinates(const TexPosition& p, const TexPosition& dx, i32 j) const {
        return line_end_uses_next_line(j) ? next_start : p + dx;
    }

    // The current pixel's level of detail: its next coordinates (divided) against the far ones.
    void current_lod(TexCoord next, const TexPosition& p, const TexPosition& dx, i32 j) {
        TexPosition far;
        if (!next_valid) {
            far = p + dx + dx;
        } else if (j == length && length >= 8) {
            far = next_start + dx;
        } else if ((j == length && length == 7) || (j == length - 1 && length >= 8)) {
            far = p - dx;
        } else {
            far = p + dx + dx;
        }
        const TextureLod lod = rdp_lod_of_pair(next, rdp_span_divide(far));
        g().span.lod_fraction = lod.fraction;
        tile0 = rdp_lod_one_tile(lod, tile_argument, tile0);
    }

    // The next pixel's level of detail, relative to pixel j: held until that pixel is drawn.
    void next_lod(const TexPosition& p, const TexPosition& dx, i32 j) {
        const TexPosition two = p + dx + dx;
        TexPosition near = two, far = two + dx;
        if (next_valid) {
            if (j == length) {
                if (length == 6) {
                    far = p;
                } else {
                    near = next_start + dx;
                    far = near + dx;
                }
            } else if (j == length - 1 && length >= 8) {
                near = next_start;
                far = next_start + dx;
            } else if ((j == length - 1 && length == 7) || (j == length - 2 && length >= 8)) {
                far = p;
            }
        }
        const TextureLod lod = rdp_lod_of_pair(rdp_span_divide(near), rdp_span_divide(far));
        held_fraction = lod.fraction;
        tile1 = rdp_lod_one_tile(lod, tile_argument, tile1);
    }
};

// ---- Two-cycle mode ------------------------------------------------------------------------------------

enum class TwoCycleTexels { OneTexel, TwoTexels, NextTexel };

template <TwoCycleTexels kTexels>
struct TwoCycleTexture {
    i32 tile_argument;
    i32 first, second;            // the current pixel's tiles
    i32 next_first, next_second;  // the next pixel's (next-texel renderer)
    i32 held_fraction = 0;
    TexelRegister next_texel1 = {0, 0, 0, 0};  // the next pixel's second-cycle texel

    explicit TwoCycleTexture(i32 tile)
        : tile_argument(tile), first(tile), second((tile + 1) & 7), next_first(tile), next_second((tile + 1) & 7) {}

    void begin_line(i32, i32) {}

    void pixel(const TexPosition& p, const TexPosition& dx, i32 j) {
        RdpTexelState& texels = rdp_globals.texels;
        const bool lod_needed = rdp_globals.mode.lod_needed;
        if constexpr (kTexels != TwoCycleTexels::NextTexel) {
            const TexCoord c = rdp_span_divide(p);
            if (lod_needed) {
                const TextureLod l = lod(c, rdp_span_divide(p + dx), p);
                rdp_globals.span.lod_fraction = l.fraction;
                if constexpr (kTexels == TwoCycleTexels::OneTexel) {
                    first = rdp_lod_one_tile(l, tile_argument, first);
                } else {
                    rdp_lod_two_tiles(l, tile_argument, &first, &second);
                }
            }
            const i32 s = rdp_tex_coord_clamp16(c.s), t = rdp_tex_coord_clamp16(c.t);
            rdp_texture_sample_to_texel0(s, t, first);
            if constexpr (kTexels == TwoCycleTexels::TwoTexels)
                rdp_texture_sample_cycle1(&texels.texel1, &texels.texel0, s, t, second);
        } else {
            const TexPosition n = p + dx;
            const TexCoord cn = rdp_span_divide(n);
            if (j == 0) {
                const TexCoord c = rdp_span_divide(p);
                if (lod_needed) {
                    const TextureLod l = lod(c, cn, p);
                    rdp_globals.span.lod_fraction = l.fraction;
                    rdp_lod_two_tiles(l, tile_argument, &first, &second);
                }
                const i32 s = rdp_tex_coord_clamp16(c.s), t = rdp_tex_coord_clamp16(c.t);
                rdp_texture_sample_to_texel0(s, t, first);
                rdp_texture_sample_cycle1(&texels.texel1, &texels.texel0, s, t, second);
            } else {
                if (lod_needed) rdp_globals.span.lod_fraction = held_fraction;
                texels.texel0 = texels.next_texel;
                texels.texel1 = next_texel1;
            }
            if (lod_needed) {
                const TextureLod l = lod(cn, rdp_span_divide(n + dx), n);
                held_fraction = l.fraction;
                rdp_lod_two_tiles(l, tile_argument, &next_first, &next_second);
            }
            const i32 s = rdp_tex_coord_clamp16(cn.s), t = rdp_tex_coord_clamp16(cn.t);
            rdp_texture_sample_cycle0(&texels.next_texel, s, t, next_first);
            rdp_texture_sample_cycle1(&next_texel1, &texels.next_texel, s, t, next_second);
        }
    }

private:
    // Pixel p from its divided coordinates and those of its x neighbour; the y neighbour is p plus the
    // primitive's y steps.
    static TextureLod lod(TexCoord p, TexCoord x, const TexPosition& position) {
        const SpanSteps& steps = rdp_globals.walker.steps;
        const TexPosition dy = {static_cast<u32>(steps.ds_dy), static_cast<u32>(steps.dt_dy),
                                static_cast<u32>(steps.dw_dy)};
        return rdp_lod_of_neighbours(p, x, rdp_span_divide(position + dy));
    }
};
