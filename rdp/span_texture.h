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
// with its tile, then `fetch` at step 2 of every pixel, which works out runs of pixels ahead (below).
#pragma once

#include "rdp/combiner_ahead.h"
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

// Whether the divide is the one without perspective, under which a divided coordinate is the integer
// part of the accumulator sign-extended from 16 bits.
inline bool rdp_span_affine() { return rdp_globals.walker.texcoord_divide_routine == rdp_tex_coord_no_perspective; }
inline i32 rdp_span_integer(u32 v) { return static_cast<i16>(v >> 16); }

// ---- Working ahead -------------------------------------------------------------------------------------

// The texels of a line depend only on its S, T and W, the pixel's step, the line's length, the next line
// and the tiles and TMEM, never on the pixel pipeline, and every pixel of a line fetches whatever its
// coverage. So the texture work runs a few pixels ahead of the pixel loop: at the line's start and each
// time the loop catches up it works out the next `kAheadPixels` pixels' texels in order, each sampling
// step over all of them at once, and the loop's `fetch` hands a pixel its results.
inline constexpr i32 kAheadPixels = 32;
static_assert(kAheadPixels % 4 == 0, "the sampler and the level of detail work four pixels at a time");

// The pixels worked out ahead: their places in the line and their coordinates on the way to the sampler,
// readable up to the next multiple of four.
struct AheadRun {
    i32 begin = 0, end = 0;  // steps [begin, end) of the line
    alignas(16) i32 s[kAheadPixels] = {}, t[kAheadPixels] = {};
    alignas(16) i32 tile[kAheadPixels] = {};

    // The run that starts at the context's pixel, and the context of each of its pixels in turn.
    i32 start(const SpanTexelContext& p) {
        begin = p.j;
        const i32 left = p.length - p.j + 1;
        end = begin + (left < kAheadPixels ? left : kAheadPixels);
        return end - begin;
    }
    bool due(i32 j) const { return j == 0 || j == end; }
};

inline SpanTexelContext rdp_span_next_pixel(SpanTexelContext p) {
    p.at = p.at + p.step;
    ++p.j;
    return p;
}

// Whether the first n tiles are one tile, four at a time.
inline bool rdp_one_tile(const i32* tiles, i32 n) {
    const __m128i first = _mm_set1_epi32(tiles[0]);
    __m128i same = _mm_cmpeq_epi32(first, first);
    i32 k = 0;
    for (; k + 4 <= n; k += 4) {
        __m128i v;
        std::memcpy(&v, tiles + k, sizeof v);
        same = _mm_and_si128(same, _mm_cmpeq_epi32(v, first));
    }
    bool one_tile = _mm_movemask_epi8(same) == 0xFFFF;
    for (; k < n; ++k) one_tile &= tiles[k] == tiles[0];
    return one_tile;
}

// Samples n pixels' texels by `plans`, each from the tile in `tiles`, in runs of the same tile.
template <class Plans>
void rdp_sample_runs(Plans& plans, TexelRegister* out, const TexelRegister* other, const AheadRun& run,
                     const i32* tiles, i32 n) {
    if (rdp_one_tile(tiles, n)) return plans.run(out, other, run.s, run.t, n, tiles[0]);
    for (i32 k = 0; k < n;) {
        i32 e = k + 1;
        while (e < n && tiles[e] == tiles[k]) ++e;
        plans.run(out + k, other ? other + k : nullptr, run.s + k, run.t + k, e - k, tiles[k]);
        k = e;
    }
}
template <class Plans>
void rdp_sample_runs(Plans& plans, TexelRegister* out, const TexelRegister* other, const AheadRun& run, i32 n) {
    rdp_sample_runs(plans, out, other, run, run.tile, n);
}

// Two-cycle mode's two texels of n pixels: the first by `first` from the run's tiles, the second by
// `second` from `second_tiles`, in one pass where each texel has one tile throughout.
template <class First, class Second>
void rdp_sample_both_runs(First& first, Second& second, TexelRegister* out0, TexelRegister* out1, const AheadRun& run,
                          const i32* second_tiles, i32 n) {
    if (rdp_one_tile(run.tile, n) && rdp_one_tile(second_tiles, n))
        return rdp_sample_run_pair(first, second, out0, out1, run.s, run.t, n, run.tile[0], second_tiles[0]);
    rdp_sample_runs(first, out0, nullptr, run, n);
    rdp_sample_runs(second, out1, out0, run, second_tiles, n);
}

// ---- One-cycle mode ------------------------------------------------------------------------------------

enum class OneCycleTexels { Texel0, NextTexel };

template <OneCycleTexels kTexels>
class OneCycleTexture {
public:
    static constexpr bool kReadsCoordinates = true;
    using Combiner = OneCycleCombinerVector;

    explicit OneCycleTexture(i32 tile) : tile_argument_(tile), tile0_(tile), tile1_(tile) {}

    // Inline in the pixel loop; the work ahead, once per run, is a call, and only it asks for the
    // pixel's context.
    template <class Context>
    [[gnu::always_inline]] void fetch(i32 j, const Context& context) {
        if (run_.due(j)) work_ahead(context());
        RdpGlobals& g = rdp_globals;
        const i32 k = j - run_.begin;
        g.texels.texel0 = texel0_[k];
        if constexpr (kTexels == OneCycleTexels::NextTexel) g.texels.texel1 = texel1_[k];
        if (g.mode.lod_needed) g.span.lod_fraction = fraction_[k];
    }

private:
    [[gnu::noinline]] void work_ahead(SpanTexelContext p) {
        const bool lod_needed = rdp_globals.mode.lod_needed;
        const i32 n = run_.start(p);
        if constexpr (kTexels == OneCycleTexels::Texel0) {
            if (!lod_needed && rdp_span_affine()) {
                for (i32 k = 0; k < n; ++k) {
                    const u32 step = static_cast<u32>(k);
                    run_.s[k] = static_cast<i32>((p.at.s + p.step.s * step) >> 16) & 0xFFFF;
                    run_.t[k] = static_cast<i32>((p.at.t + p.step.t * step) >> 16) & 0xFFFF;
                }
                texel0_plans_.run(texel0_, nullptr, run_.s, run_.t, n, tile0_);
                return;
            }
            for (i32 k = 0; k < n; ++k, p = rdp_span_next_pixel(p)) {
                const TexCoord c = rdp_span_texel_coords(p.at);
                if (lod_needed) fraction_[k] = current_lod(p, rdp_span_divide(next_coordinates(p)));
                run_.s[k] = c.s;
                run_.t[k] = c.t;
                run_.tile[k] = tile0_;
            }
            rdp_sample_runs(texel0_plans_, texel0_, nullptr, run_, n);
        } else {
            const bool line_start = p.j == 0;
            for (i32 k = 0; k < n; ++k, p = rdp_span_next_pixel(p)) {
                const TexCoord cn = rdp_span_divide(next_coordinates(p));
                if (p.j == 0) {
                    const TexCoord c = rdp_span_texel_coords(p.at);
                    if (lod_needed) fraction_[k] = current_lod(p, cn);
                    texel0_plans_.sample(&texel0_[0], nullptr, c.s, c.t, tile0_);
                } else if (lod_needed) {
                    fraction_[k] = held_fraction_;
                }
                if (lod_needed) next_lod(p);
                run_.s[k] = rdp_tex_coord_clamp16(cn.s);
                run_.t[k] = rdp_tex_coord_clamp16(cn.t);
                run_.tile[k] = tile1_;
            }
            // Each later pixel's texel 0 is the texel 1 of the pixel before.
            if (!line_start) texel0_[0] = texel1_[kAheadPixels - 1];
            rdp_sample_runs(texel1_plans_, texel1_, nullptr, run_, n);
            for (i32 k = 1; k < n; ++k) texel0_[k] = texel1_[k - 1];
            texel1_[kAheadPixels - 1] = texel1_[n - 1];
        }
    }

    static SpanCoords start_of(const SpanLine& line) {
        return {static_cast<u32>(line.s), static_cast<u32>(line.t), static_cast<u32>(line.w)};
    }

    // The next pixel's coordinates: the next line's start at the end of a line of 8 or more pixels,
    // else one step on.
    static SpanCoords next_coordinates(const SpanTexelContext& p) {
        const bool next_line_start = p.j == p.length && p.length >= 8 && p.next_line;
        return next_line_start ? start_of(*p.next_line) : p.at + p.step;
    }

    // The current pixel's level of detail: its next coordinates (divided) against the far ones. Sets the
    // texel-0 tile and gives the LOD fraction.
    i32 current_lod(const SpanTexelContext& p, TexCoord next) {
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
        tile0_ = rdp_lod_one_tile(lod, tile_argument_, tile0_);
        return lod.fraction;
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
    AheadRun run_;
    // The run's results; the last texel 1 of a run stays in the last place for the next run.
    TexelRegister texel0_[kAheadPixels], texel1_[kAheadPixels];
    i32 fraction_[kAheadPixels];
};

// ---- Two-cycle mode ------------------------------------------------------------------------------------

enum class TwoCycleTexels { OneTexel, TwoTexels, NextTexel };

template <TwoCycleTexels kTexels>
struct TwoCycleTexture {
    static constexpr bool kReadsCoordinates = true;
    static constexpr bool kSecondTexel = kTexels != TwoCycleTexels::OneTexel;

    i32 tile_argument;
    i32 first, second;            // the current pixel's tiles
    i32 next_first, next_second;  // the next pixel's (next-texel renderer)
    i32 held_fraction = 0;
    SamplePlans<rdp_sample::Variant::ToTexel0> first_plans;
    SamplePlans<rdp_sample::Variant::Cycle1> second_plans;
    SamplePlans<rdp_sample::Variant::Cycle0> next_first_plans;
    // The pixels worked out ahead with the first texel's tiles, the second's, and their results. The
    // next-texel renderer's run holds the next pixels' texels, the last of them kept in the last place
    // for the next run.
    AheadRun run;
    alignas(16) i32 second_tile[kAheadPixels];
    TexelRegister texel0[kAheadPixels], texel1[kAheadPixels];
    TexelRegister next_texel[kAheadPixels], next_texel1[kAheadPixels];
    alignas(16) i32 fraction[kAheadPixels];
    // The combiner's first cycle of the run's pixels, where it reads only what the run knows.
    const FirstCycleAhead first_cycle_ahead{kSecondTexel};
    __m128i first_cycle[kAheadPixels];
    LodLaneConstants lod_constants;

    explicit TwoCycleTexture(i32 tile)
        : tile_argument(tile),
          first(tile),
          second((tile + 1) & 7),
          next_first(tile),
          next_second((tile + 1) & 7),
          lod_constants(rdp_lod_lane_constants(tile)) {}

    // Pixel j's first combiner cycle when the run worked it out, else null.
    [[gnu::always_inline]] const __m128i* first_cycle_of(i32 j) const {
        return first_cycle_ahead.on() ? &first_cycle[j - run.begin] : nullptr;
    }

    // Inline in the pixel loop; the work ahead, once per run, is a call, and only it asks for the
    // pixel's context.
    template <class Context>
    [[gnu::always_inline]] void fetch(i32 j, const Context& context) {
        if (run.due(j)) work_ahead(context());
        RdpTexelState& texels = rdp_globals.texels;
        const i32 k = j - run.begin;
        texels.texel0 = texel0[k];
        if constexpr (kSecondTexel) texels.texel1 = texel1[k];
        if constexpr (kTexels == TwoCycleTexels::NextTexel) texels.next_texel = next_texel[k];
        if (rdp_globals.mode.lod_needed) rdp_globals.span.lod_fraction = fraction[k];
    }

private:
    [[gnu::noinline]] void work_ahead(const SpanTexelContext& p) {
        sample_ahead(p);
        if (first_cycle_ahead.on())
            first_cycle_ahead.evaluate(
                {texel0, kSecondTexel ? texel1 : nullptr, rdp_globals.mode.lod_needed ? fraction : nullptr},
                run.end - run.begin, first_cycle);
    }

    void sample_ahead(SpanTexelContext p) {
        const bool lod_needed = rdp_globals.mode.lod_needed;
        const i32 n = run.start(p);
        if constexpr (kTexels != TwoCycleTexels::NextTexel) {
            if (rdp_span_affine()) {
                affine_ahead(p, n, lod_needed);
                return;
            }
            for (i32 k = 0; k < n; ++k, p = rdp_span_next_pixel(p)) {
                const TexCoord c = rdp_span_divide(p.at);
                if (lod_needed) {
                    const TextureLod l = lod(c, rdp_span_divide(p.at + p.step), p.at);
                    fraction[k] = l.fraction;
                    if constexpr (kTexels == TwoCycleTexels::OneTexel) {
                        first = rdp_lod_one_tile(l, tile_argument, first);
                    } else {
                        rdp_lod_two_tiles(l, tile_argument, &first, &second);
                    }
                }
                run.s[k] = rdp_tex_coord_clamp16(c.s);
                run.t[k] = rdp_tex_coord_clamp16(c.t);
                run.tile[k] = first;
                second_tile[k] = second;
            }
            sample(n);
        } else {
            const bool line_start = p.j == 0;
            for (i32 k = 0; k < n; ++k, p = rdp_span_next_pixel(p)) {
                const SpanCoords at_next = p.at + p.step;
                const TexCoord cn = rdp_span_divide(at_next);
                if (p.j == 0) {
                    const TexCoord c = rdp_span_divide(p.at);
                    if (lod_needed) {
                        const TextureLod l = lod(c, cn, p.at);
                        fraction[k] = l.fraction;
                        rdp_lod_two_tiles(l, tile_argument, &first, &second);
                    }
                    const i32 s = rdp_tex_coord_clamp16(c.s), t = rdp_tex_coord_clamp16(c.t);
                    first_plans.sample(&texel0[0], nullptr, s, t, first);
                    second_plans.sample(&texel1[0], &texel0[0], s, t, second);
                } else if (lod_needed) {
                    fraction[k] = held_fraction;
                }
                if (lod_needed) {
                    const TextureLod l = lod(cn, rdp_span_divide(at_next + p.step), at_next);
                    held_fraction = l.fraction;
                    rdp_lod_two_tiles(l, tile_argument, &next_first, &next_second);
                }
                run.s[k] = rdp_tex_coord_clamp16(cn.s);
                run.t[k] = rdp_tex_coord_clamp16(cn.t);
                run.tile[k] = next_first;
                second_tile[k] = next_second;
            }
            // Each later pixel's texels are the next texels of the pixel before.
            if (!line_start) {
                texel0[0] = next_texel[kAheadPixels - 1];
                texel1[0] = next_texel1[kAheadPixels - 1];
            }
            rdp_sample_both_runs(next_first_plans, second_plans, next_texel, next_texel1, run, second_tile, n);
            for (i32 k = 1; k < n; ++k) {
                texel0[k] = next_texel[k - 1];
                texel1[k] = next_texel1[k - 1];
            }
            next_texel[kAheadPixels - 1] = next_texel[n - 1];
            next_texel1[kAheadPixels - 1] = next_texel1[n - 1];
        }
    }

    // The same without perspective, four pixels at a time: the 16-bit coordinates are the accumulators'
    // integer parts, and the level of detail and the tiles are worked out on four lanes.
    void affine_ahead(const SpanTexelContext& p, i32 n, bool lod_needed) {
        const RdpGlobals& g = rdp_globals;
        const SpanSteps& steps = g.walker.steps;
        const bool lod_enable = g.mode.lod_enable;
        const __m128i dx_s = _mm_set1_epi32(static_cast<int>(p.step.s)),
                      dx_t = _mm_set1_epi32(static_cast<int>(p.step.t));
        const __m128i dy_s = _mm_set1_epi32(steps.ds_dy), dy_t = _mm_set1_epi32(steps.dt_dy);
        const __m128i four_s = _mm_slli_epi32(dx_s, 2), four_t = _mm_slli_epi32(dx_t, 2);
        const __m128i low = _mm_set1_epi32(0xFFFF);
        auto lanes_of = [](u32 at, u32 step) {
            return _mm_setr_epi32(static_cast<int>(at), static_cast<int>(at + step), static_cast<int>(at + 2 * step),
                                  static_cast<int>(at + 3 * step));
        };
        __m128i s = lanes_of(p.at.s, p.step.s), t = lanes_of(p.at.t, p.step.t);
        __m128i first_lanes = _mm_set1_epi32(first), second_lanes = _mm_set1_epi32(second);
        auto store = [](i32* to, __m128i v) { _mm_store_si128(reinterpret_cast<__m128i*>(to), v); };
        // Four pixels measured as the four before them take what those took (no lod measures -1).
        __m128i measured_before = _mm_set1_epi32(-1), fraction_lanes = _mm_setzero_si128();
        for (i32 k = 0; k < n; k += 4) {
            if (lod_needed) {
                const __m128i measured = rdp_lod_lanes_measure_affine(
                    _mm_srai_epi32(s, 16), _mm_srai_epi32(t, 16), _mm_srai_epi32(_mm_add_epi32(s, dx_s), 16),
                    _mm_srai_epi32(_mm_add_epi32(t, dx_t), 16), _mm_srai_epi32(_mm_add_epi32(s, dy_s), 16),
                    _mm_srai_epi32(_mm_add_epi32(t, dy_t), 16));
                if (_mm_movemask_epi8(_mm_cmpeq_epi32(measured, measured_before)) != 0xFFFF) {
                    measured_before = measured;
                    const TextureLodLanes l = rdp_lod_lanes_from_measure(lod_constants, measured);
                    fraction_lanes = l.fraction;
                    if (lod_enable) {
                        if constexpr (kTexels == TwoCycleTexels::OneTexel) {
                            first_lanes = rdp_lod_lanes_one_tile(l, lod_constants);
                        } else {
                            rdp_lod_lanes_two_tiles(l, lod_constants, &first_lanes, &second_lanes);
                        }
                    }
                }
                store(fraction + k, fraction_lanes);
            }
            const __m128i s16 = _mm_and_si128(_mm_srli_epi32(s, 16), low),
                          t16 = _mm_and_si128(_mm_srli_epi32(t, 16), low);
            store(run.s + k, s16);
            store(run.t + k, t16);
            store(run.tile + k, first_lanes);
            store(second_tile + k, second_lanes);
            s = _mm_add_epi32(s, four_s);
            t = _mm_add_epi32(t, four_t);
        }
        // The tiles hold from pixel to pixel: the last pixel's stay.
        first = run.tile[n - 1];
        second = second_tile[n - 1];
        sample(n);
    }

    // The run's texels, the second only where the renderer takes it.
    void sample(i32 n) {
        if constexpr (kSecondTexel) {
            rdp_sample_both_runs(first_plans, second_plans, texel0, texel1, run, second_tile, n);
        } else {
            rdp_sample_runs(first_plans, texel0, nullptr, run, n);
        }
    }

    // Pixel p from its divided coordinates and those of its x neighbour; the y neighbour is p plus the
    // primitive's y steps.
    static TextureLod lod(TexCoord p, TexCoord x, const SpanCoords& position) {
        const SpanSteps& steps = rdp_globals.walker.steps;
        const SpanCoords dy = {static_cast<u32>(steps.ds_dy), static_cast<u32>(steps.dt_dy),
                               static_cast<u32>(steps.dw_dy)};
        return rdp_lod_of_neighbours(p, x, rdp_span_divide(position + dy));
    }
};
