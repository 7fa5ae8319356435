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
//
// Each is a `TextureWork` of the renderer templates (rdp/span_1cycle.h): constructed once per primitive
// with its tile, then `fetch` at step 2 of every pixel.
#pragma once

#include "rdp/span_1cycle.h"
#include "rdp/texture_lod.h"
#include "rdp/texture_plan.h"

// Neighbours' coordinates, wrapping as the hardware's adders do.
inline SpanCoords operator+(const SpanCoords& a, const SpanCoords& b) { return {a.s + b.s, a.t + b.t, a.w + b.w}; }
inline SpanCoords operator-(const SpanCoords& a, const SpanCoords& b) { return {a.s - b.s, a.t - b.t, a.w - b.w}; }

// The slot's divide of the pixel's S, T and W; the one without perspective runs inline.
inline TexCoord rdp_span_divide(const SpanCoords& p) {
    const TexCoordDivideFn divide = rdp_globals.walker.texcoord_divide_routine;
    const i32 s = static_cast<i32>(p.s) >> 16, t = static_cast<i32>(p.t) >> 16;
    if (divide == rdp_tex_coord_no_perspective) return {rdp_tex_coord_affine(s), rdp_tex_coord_affine(t)};
    TexCoord out;
    divide(s, t, static_cast<i32>(p.w) >> 16, &out.s, &out.t);
    return out;
}

// The same cut to the 16 bits the sampler takes. Without perspective a coordinate is its own low 16 bits
// sign-extended to 17, which the 16-bit clamp gives back unchanged.
inline TexCoord rdp_span_texel_coords(const SpanCoords& p) {
    if (rdp_globals.walker.texcoord_divide_routine == rdp_tex_coord_no_perspective)
        return {static_cast<i32>(p.s >> 16) & 0xFFFF, static_cast<i32>(p.t >> 16) & 0xFFFF};
    const TexCoord c = rdp_span_divide(p);
    return {rdp_tex_coord_clamp16(c.s), rdp_tex_coord_clamp16(c.t)};
}

// ---- One-cycle mode ------------------------------------------------------------------------------------

enum class OneCycleTexels { Texel0, NextTexel };

template <OneCycleTexels kTexels>
class OneCycleTexture {
public:
    static constexpr bool kReadsCoordinates = true;
    using Combiner = OneCycleCombinerVector;

    explicit OneCycleTexture(i32 tile) : tile_argument_(tile), tile0_(tile), tile1_(tile) {}

    void fetch(const SpanTexelContext& p) {
        RdpGlobals& g = rdp_globals;
        const bool lod_needed = g.mode.lod_needed;
        if constexpr (kTexels == OneCycleTexels::Texel0) {
            const TexCoord c = rdp_span_texel_coords(p.at);
            if (lod_needed) current_lod(p, rdp_span_divide(next_coordinates(p)));
            texel0_plans_.sample(&g.texels.texel0, nullptr, c.s, c.t, tile0_);
        } else {
            const TexCoord cn = rdp_span_divide(next_coordinates(p));
            if (p.j == 0) {
                const TexCoord c = rdp_span_texel_coords(p.at);
                if (lod_needed) current_lod(p, cn);
                texel0_plans_.sample(&g.texels.texel0, nullptr, c.s, c.t, tile0_);
            } else {
                g.texels.texel0 = g.texels.texel1;
                if (lod_needed) g.span.lod_fraction = held_fraction_;
            }
            if (lod_needed) next_lod(p);
            texel1_plans_.sample(&g.texels.texel1, nullptr, rdp_tex_coord_clamp16(cn.s), rdp_tex_coord_clamp16(cn.t),
                                 tile1_);
        }
    }

private:
    static SpanCoords start_of(const SpanLine& line) {
        return {static_cast<u32>(line.s), static_cast<u32>(line.t), static_cast<u32>(line.w)};
    }

    // The next pixel's coordinates: the next line's start at the end of a line of 8 or more pixels,
    // else one step on.
    static SpanCoords next_coordinates(const SpanTexelContext& p) {
        const bool next_line_start = p.j == p.length && p.length >= 8 && p.next_line;
        return next_line_start ? start_of(*p.next_line) : p.at + p.step;
    }

    // The current pixel's level of detail: its next coordinates (divided) against the far ones.
    void current_lod(const SpanTexelContext& p, TexCoord next) {
        const i32 j = p.j, length = p.length;
        SpanCoords far;
        if (!p.next_line) {
            far = p.at + p.step + p.step;
        } else if (j == length && length >= 8) {
            far = start_of(*p.next_line) + p.step;
        } else if ((j == length && length == 7) || (j == length - 1 && length >= 8)) {
            far = p.at - p.step;
        } else {
            far = p.at + p.step + p.step;
        }
        const TextureLod lod = rdp_lod_of_pair(next, rdp_span_divide(far));
        rdp_globals.span.lod_fraction = lod.fraction;
        tile0_ = rdp_lod_one_tile(lod, tile_argument_, tile0_);
    }

    // The next pixel's level of detail, from a near and a far set relative to pixel j: held until that
    // pixel is drawn.
    void next_lod(const SpanTexelContext& p) {
        const i32 j = p.j, length = p.length;
        SpanCoords near = p.at + p.step + p.step, far = near + p.step;
        if (p.next_line) {
            const SpanCoords next_start = start_of(*p.next_line);
            if (j == length && length == 6) {
                far = p.at;
            } else if (j == length) {
                near = next_start + p.step;
                far = near + p.step;
            } else if (j == length - 1 && length >= 8) {
                near = next_start;
                far = next_start + p.step;
            } else if ((j == length - 1 && length == 7) || (j == length - 2 && length >= 8)) {
                far = p.at;
            }
        }
        const TextureLod lod = rdp_lod_of_pair(rdp_span_divide(near), rdp_span_divide(far));
        held_fraction_ = lod.fraction;
        tile1_ = rdp_lod_one_tile(lod, tile_argument_, tile1_);
    }

    i32 tile_argument_;
    i32 tile0_, tile1_;      // the texel-0 and texel-1 tiles; they keep their values from line to line
    i32 held_fraction_ = 0;  // the next pixel's LOD fraction
    SamplePlans<rdp_sample::Variant::ToTexel0> texel0_plans_;
    SamplePlans<rdp_sample::Variant::Cycle0> texel1_plans_;
};

// ---- Two-cycle mode ------------------------------------------------------------------------------------

enum class TwoCycleTexels { OneTexel, TwoTexels, NextTexel };

template <TwoCycleTexels kTexels>
struct TwoCycleTexture {
    static constexpr bool kReadsCoordinates = true;

    i32 tile_argument;
    i32 first, second;            // the current pixel's tiles
    i32 next_first, next_second;  // the next pixel's (next-texel renderer)
    i32 held_fraction = 0;
    TexelRegister next_texel1 = {0, 0, 0, 0};  // the next pixel's second-cycle texel
    SamplePlans<rdp_sample::Variant::ToTexel0> first_plans;
    SamplePlans<rdp_sample::Variant::Cycle1> second_plans;
    SamplePlans<rdp_sample::Variant::Cycle0> next_first_plans;

    explicit TwoCycleTexture(i32 tile)
        : tile_argument(tile), first(tile), second((tile + 1) & 7), next_first(tile), next_second((tile + 1) & 7) {}

    void fetch(const SpanTexelContext& context) {
        const SpanCoords& p = context.at;
        const SpanCoords& dx = context.step;
        const i32 j = context.j;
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
            first_plans.sample(&texels.texel0, nullptr, s, t, first);
            if constexpr (kTexels == TwoCycleTexels::TwoTexels)
                second_plans.sample(&texels.texel1, &texels.texel0, s, t, second);
        } else {
            const SpanCoords n = p + dx;
            const TexCoord cn = rdp_span_divide(n);
            if (j == 0) {
                const TexCoord c = rdp_span_divide(p);
                if (lod_needed) {
                    const TextureLod l = lod(c, cn, p);
                    rdp_globals.span.lod_fraction = l.fraction;
                    rdp_lod_two_tiles(l, tile_argument, &first, &second);
                }
                const i32 s = rdp_tex_coord_clamp16(c.s), t = rdp_tex_coord_clamp16(c.t);
                first_plans.sample(&texels.texel0, nullptr, s, t, first);
                second_plans.sample(&texels.texel1, &texels.texel0, s, t, second);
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
            next_first_plans.sample(&texels.next_texel, nullptr, s, t, next_first);
            second_plans.sample(&next_texel1, &texels.next_texel, s, t, next_second);
        }
    }

private:
    // Pixel p from its divided coordinates and those of its x neighbour; the y neighbour is p plus the
    // primitive's y steps.
    static TextureLod lod(TexCoord p, TexCoord x, const SpanCoords& position) {
        const SpanSteps& steps = rdp_globals.walker.steps;
        const SpanCoords dy = {static_cast<u32>(steps.ds_dy), static_cast<u32>(steps.dt_dy),
                               static_cast<u32>(steps.dw_dy)};
        return rdp_lod_of_neighbours(p, x, rdp_span_divide(position + dy));
    }
};
