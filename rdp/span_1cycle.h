// The one-cycle span renderer: one function template, `rdp_draw_spans_1cycle<TextureWork>`, that walks
// the valid lines of a primitive from the major-edge side to the minor-edge side and runs every pixel
// through the fixed one-cycle pipeline:
//
//    1 coverage mask               7 shade alpha dither          12 blender (or colour on coverage)
//    2 texture work (the hook)     8 frame-buffer read           13 RGB dither
//    3 shade colour and z          9 depth stage                 14 colour write
//    4 dither values              10 alpha compare               15 depth write
//    5 combiner                   11 coverage gate               16 stepping
//    6 pixel alpha rules
//
// A stage that rejects the pixel (9, 10, 11) ends its work; the stepping still happens. Steps 4 to 7
// run for every pixel, so the generator advances for rejected pixels too.
//
// Texture work hook. The renderers differ only in step 2. `TextureWork` is a class with
//   static constexpr bool kReadsCoordinates: the S, T, W accumulators are loaded, caught up with the
//       scissor and stepped only when it is true (the untextured renderer neither reads nor steps them);
//   explicit TextureWork(i32 tile): constructed once per call, before the first line, with the
//       primitive's tile; it keeps what lives from pixel to pixel and line to line (the texel-0 and
//       texel-1 tiles, a held LOD fraction);
//   Combiner: the combiner evaluation, OneCycleCombinerChannels or OneCycleCombinerVector;
//   void fetch(const SpanTexelContext& p): step 2 of every pixel, before the shade colour; it writes
//       `texel0`, `texel1` and `lod_fraction` as its renderer requires.
#pragma once

#include "rdp/blender.h"
#include "rdp/combiner_vector.h"
#include "rdp/depth.h"
#include "rdp/dither.h"
#include "rdp/pixel32.h"

// Texture coordinates in the accumulators' s.16 form.
struct SpanCoords {
    u32 s, t, w;
};

// What step 2 sees of the pixel.
struct SpanTexelContext {
    SpanCoords at;              // the pixel's S, T, W
    SpanCoords step;            // their x steps, negated when x decreases
    i32 j;                      // the pixel's step along the line, 0 to length
    i32 length;                 // the line's last step
    const SpanLine* next_line;  // line y + 1 when its `valid` is set, else null
};

// The one-cycle combiner (the second cycle's entries), by channel with the untextured modes' shortcut for
// an input of the shade alone, or on four channels at once for the renderers whose inputs are texels.
struct OneCycleCombinerChannels : CombinerCycleInputs {
    OneCycleCombinerChannels() : CombinerCycleInputs(1) {}
};
// The vector one takes A x C alone where the cycle is a product (texel 0 times shade, ...).
// A product whose C is the shade takes it as step 3 wrote it, so that the compiler keeps it in a
// register.
struct OneCycleCombinerVector : CombinerVector {
    std::pair<const i32*, const i32*> product_operands = product_inputs(1);
    bool times_shade = product_operands.second == &rdp_globals.span.shade_color.r;

    [[gnu::always_inline]] CombinerCycle evaluate(const RdpColor& shade) const {
        if (!product_operands.first) return channels(evaluate_lanes(1));
        __m128i a, c;
        std::memcpy(&a, product_operands.first, sizeof a);
        std::memcpy(&c, times_shade ? &shade.r : product_operands.second, sizeof c);
        return channels(product(a, c));
    }
};

// The untextured renderer's texture work: none.
struct SpanNoTexture {
    static constexpr bool kReadsCoordinates = false;
    using Combiner = OneCycleCombinerChannels;
    explicit SpanNoTexture(i32) {}
    void fetch(const SpanTexelContext&) {}
};

// The attribute accumulators of a line, all wrapping at 32 bits: R, G, B, A and S, T, W, Z, four to a
// vector so that a step is two additions.
using SpanVector = u32 __attribute__((vector_size(16)));
inline __m128i as_m128i(SpanVector v) {
    __m128i m;
    std::memcpy(&m, &v, sizeof m);
    return m;
}
struct SpanAttributes {
    SpanVector rgba, stwz;
};

// The colour-image pixels through the slots' reader and writer, for the sizes that do not run inline.
struct SpanPixelSlots {
    PixelReadFn read_routine = rdp_globals.pixel.pixel_read_1cycle_routine;
    PixelWriteFn write_routine = rdp_globals.pixel.pixel_write_routine;

    // The reader writes the memory colour itself.
    void read(RdpColor&, u32 pixel, u32* memory_coverage) const { read_routine(pixel, memory_coverage); }
    void write(u32 pixel, i32 r, i32 gr, i32 b, i32 blend, u32 coverage, u32 memory_coverage) const {
        write_routine(pixel, r, gr, b, blend, coverage, memory_coverage);
    }
};

// kModes: the modes this instance fixes. PixelImage: the colour-image reader and writer, Pixel16Image or
// Pixel32Image inline when the slots hold those sizes' routines, else SpanPixelSlots.
template <class TextureWork, PixelModes kModes, class PixelImage>
void rdp_draw_spans_1cycle_pixels(i32 first_line, i32 last_line, i32 tile, i32 left_major) {
    RdpGlobals& g = rdp_globals;
    const RenderMode& mode = g.mode;
    SpanSteps& steps = g.walker.steps;
    const bool increasing = left_major != 0;

    // The x steps as stored and as used in the direction of drawing.
    const bool primitive_z = mode.z_source_primitive != 0;
    // The untextured renderer neither reads nor steps S, T and W.
    const bool coordinates = TextureWork::kReadsCoordinates;
    const SpanAttributes stored{
        SpanVector{static_cast<u32>(steps.dr_dx), static_cast<u32>(steps.dg_dx), static_cast<u32>(steps.db_dx),
                   static_cast<u32>(steps.da_dx)},
        SpanVector{coordinates ? static_cast<u32>(steps.ds_dx) : 0u, coordinates ? static_cast<u32>(steps.dt_dx) : 0u,
                   coordinates ? static_cast<u32>(steps.dw_dx) : 0u, primitive_z ? 0u : static_cast<u32>(steps.dz_dx)}};
    const SpanAttributes dx = increasing ? stored : SpanAttributes{0u - stored.rgba, 0u - stored.stwz};
    const u32 x_step = increasing ? 1u : ~0u;

    // The primitive's depth: its own delta, and no depth steps for the rest of the primitive.
    u32 delta;
    if (primitive_z) {
        delta = g.regs.primitive_depth.dz;
        steps.dz_dx_coarse = 0;
        steps.dz_dy_coarse = 0;
    } else {
        delta = static_cast<u32>(steps.dz_per_pixel) & 0xFFFF;
    }
    const u32 code = dz_code(delta);

    // A dither-value routine that writes nothing leaves these.
    i32 rgb_dither = 7, alpha_dither = 0;
    TextureWork texture(tile);
    const u32 width = static_cast<u32>(g.regs.color_image.width);
    const u32 depth_base = g.regs.depth_image_address >> 1;
    DitherLine dither(g.walker.dither_value_routine, mode.dither_select);
    const RgbDitherFn rgb_dither_routine = g.walker.rgb_dither_routine;
    const bool rgb_noise = kModes.dither_by_position != ModeUse::On && mode.rgb_dither_select == 2;
    const PixelImage image;
    const DepthImage depth_image;
    const typename TextureWork::Combiner combiner;
    const u8(*coverage_info)[4] = g.tables.CoverageInfoTable;
    // Without image read the memory coverage is 7 whatever the image holds; where the blender does not
    // read the memory colour either, only a line's last pixel reads the image, which leaves
    // `memory_color` as every pixel's read would: nothing reads it in between.
    const bool reads_memory = mode.image_read_enable || rdp_blender_set_reads_memory(0);

    for (i32 y = first_line; y <= last_line; ++y) {
        const SpanLine& line = g.span_table.lines[y];
        if (!line.valid) continue;
        SpanAttributes at{
            SpanVector{static_cast<u32>(line.r), static_cast<u32>(line.g), static_cast<u32>(line.b),
                       static_cast<u32>(line.a)},
            SpanVector{coordinates ? static_cast<u32>(line.s) : 0u, coordinates ? static_cast<u32>(line.t) : 0u,
                       coordinates ? static_cast<u32>(line.w) : 0u,
                       primitive_z ? g.regs.primitive_depth.z : static_cast<u32>(line.z)}};
        u32 pixel = static_cast<u32>(y) * width + static_cast<u32>(line.rx);
        u32 depth_index = depth_base + pixel;
        const i32 length = increasing ? line.lx - line.rx : line.rx - line.lx;
        if (length >= 0) rdp_build_line_coverage(line, left_major);

        // Scissor catch-up: from the unscissored major edge to rx, in either direction by the step as
        // stored times rx - unscissored_x, wrapping.
        const u32 k = static_cast<u32>(line.rx) - static_cast<u32>(line.unscissored_x);
        at.rgba += stored.rgba * k;
        at.stwz += stored.stwz * k;
        if (length < 0) continue;
        dither.start_line(y, rgb_dither, alpha_dither);

        const SpanLine& next = g.span_table.lines[y + 1];
        const SpanLine* next_line = next.valid ? &next : nullptr;
        u32 x = static_cast<u32>(line.rx);
        i32 j = 0;
        // Steps 1-15 of the pixel at x; a stage that rejects it returns. Inlined into the loop: as a
        // call it costs the pipeline about a third of its speed.
        auto draw_pixel = [&]() __attribute__((always_inline)) {
            // 1: the coverage mask.
            const u8* info = coverage_info[g.coverage.CoverageBuffer[x & 0x3FF]];
            u32 coverage = info[0];
            const u32 centre = info[1];

            // 2: the texture work.
            texture.fetch(SpanTexelContext{
                {at.stwz[0], at.stwz[1], at.stwz[2]}, {dx.stwz[0], dx.stwz[1], dx.stwz[2]}, j, length, next_line});

            // 3: shade colour and z; a partly covered pixel is taken at its first covered sample.
            __m128i rgba;
            i32 z;
            if (coverage == 8) {
                rgba = _mm_srai_epi32(as_m128i(at.rgba), 16);
                z = static_cast<i32>(at.stwz[3] >> 13);
            } else {
                const i32 ox = info[2], oy = info[3];
                auto corrected = [ox, oy](u32 value, i32 dx_coarse, i32 dy_coarse) {
                    return (dx_coarse * ox + dy_coarse * oy + ((static_cast<i32>(value) >> 14) << 2)) >> 4;
                };
                rgba = _mm_setr_epi32(corrected(at.rgba[0], steps.dr_dx_coarse, steps.dr_dy_coarse),
                                      corrected(at.rgba[1], steps.dg_dx_coarse, steps.dg_dy_coarse),
                                      corrected(at.rgba[2], steps.db_dx_coarse, steps.db_dy_coarse),
                                      corrected(at.rgba[3], steps.da_dx_coarse, steps.da_dy_coarse));
                z = (steps.dz_dx_coarse * ox + steps.dz_dy_coarse * oy + static_cast<i32>((at.stwz[3] >> 10) << 2)) >>
                    5;
            }
            // One write: the four-channel combiner reads the shade colour with one.
            RdpColor& shade = g.span.shade_color;
            const __m128i clamped = rdp_clamp9_to_8(rgba);
            std::memcpy(&shade, &clamped, sizeof clamped);
            // Bits 18-17 of z: 10 saturates, 11 (below zero) gives 0.
            const u32 z_high = (static_cast<u32>(z) >> 17) & 3;
            const u32 z18 = z_high < 2 ? static_cast<u32>(z) & 0x3FFFF : z_high == 2 ? 0x3FFFF : 0;

            // 4-7: dither values, the combiner, the pixel alpha rules and the shade alpha dither.
            dither.values<kModes.dither_by_position>(static_cast<i32>(x), y, &rgb_dither, &alpha_dither);
            rdp_combiner_finish_pixel<kModes>(combiner.evaluate(shade), 1, alpha_dither, &coverage);

            // 8-11: frame-buffer read, depth stage, alpha compare, coverage gate.
            u32 memory_coverage = 7;
            if (reads_memory || j == length) image.read(g.pixel.memory_color, pixel, &memory_coverage);
            const DepthOutcome depth =
                depth_image.stage<kModes>(z18, delta, code, depth_index, memory_coverage, &coverage);
            if (!depth.pass) return;
            if (rdp_mode_on(kModes.alpha_compare, mode.alpha_compare_enable) &&
                !rdp_alpha_compare_passes(g.combiner.pixel_color.a)) {
                return;
            }
            if (rdp_mode_on(kModes.antialias, mode.antialias_enable) ? coverage == 0 : centre == 0) return;

            // 12-15: blender, RGB dither, colour write, depth write.
            i32 rgb[3];
            rdp_blend_pixel_one_cycle<kModes>(depth.blend, depth.overflow, rgb);
            rdp_rgb_dither_call(rgb_dither_routine, rgb_noise, &rgb[0], &rgb[1], &rgb[2], rgb_dither);
            image.write(pixel, rgb[0], rgb[1], rgb[2], depth.blend, coverage, memory_coverage);
            if (mode.z_update_enable) depth_image.write(depth_index, z18, code);
        };
        for (; j <= length; ++j) {
            draw_pixel();

            // 16: stepping.
            at.rgba += dx.rgba;
            at.stwz += dx.stwz;
            x += x_step;
            pixel += x_step;
            depth_index += x_step;
        }
    }
}

// Plain modes: no antialiasing, alpha compare, alpha rules, force blend or colour on coverage, and dither
// values by position; with and without the depth compare.
inline constexpr PixelModes kPlainModesZ{ModeUse::On,  ModeUse::Off, ModeUse::Off,
                                         ModeUse::Off, ModeUse::Off, ModeUse::On};
inline constexpr PixelModes kPlainModesNoZ = [] {
    PixelModes m = kPlainModesZ;
    m.z_compare = ModeUse::Off;
    return m;
}();
// Antialiased modes with the depth compare, no alpha compare and dither values by position; the alpha
// rules and the blender as set.
inline constexpr PixelModes kAntialiasedModesZ{ModeUse::On,    ModeUse::On,    ModeUse::Off,
                                               ModeUse::AsSet, ModeUse::AsSet, ModeUse::On};

template <class TextureWork, class PixelImage>
void rdp_draw_spans_1cycle_modes(i32 first_line, i32 last_line, i32 tile, i32 left_major) {
    const RdpGlobals& g = rdp_globals;
    const RenderMode& m = g.mode;
    const bool by_position = DitherLine(g.walker.dither_value_routine, m.dither_select).by_position;
    const bool plain = !m.antialias_enable && !m.alpha_compare_enable && !m.key_enable && !m.coverage_times_alpha &&
                       !m.alpha_from_coverage && !m.force_blend && !m.color_on_coverage && by_position;
    const bool antialiased_z = m.antialias_enable && m.z_compare_enable && !m.alpha_compare_enable && by_position;
    if (plain && m.z_compare_enable) {
        rdp_draw_spans_1cycle_pixels<TextureWork, kPlainModesZ, PixelImage>(first_line, last_line, tile, left_major);
    } else if (plain) {
        rdp_draw_spans_1cycle_pixels<TextureWork, kPlainModesNoZ, PixelImage>(first_line, last_line, tile, left_major);
    } else if (antialiased_z) {
        rdp_draw_spans_1cycle_pixels<TextureWork, kAntialiasedModesZ, PixelImage>(first_line, last_line, tile,
                                                                                  left_major);
    } else {
        rdp_draw_spans_1cycle_pixels<TextureWork, kPixelModesAsSet, PixelImage>(first_line, last_line, tile,
                                                                                left_major);
    }
}

// The renderer, chosen once per primitive: with the pixel routines inline when the slots hold the 16- or
// 32-bit ones, and with the modes it can fix.
template <class TextureWork>
void rdp_draw_spans_1cycle(i32 first_line, i32 last_line, i32 tile, i32 left_major) {
    const RdpPixelState& p = rdp_globals.pixel;
    if (p.pixel_read_1cycle_routine == rdp_pixel_read_16_1cycle && p.pixel_write_routine == rdp_pixel_write_16) {
        rdp_draw_spans_1cycle_modes<TextureWork, Pixel16Image>(first_line, last_line, tile, left_major);
    } else if (p.pixel_read_1cycle_routine == rdp_pixel_read_32_1cycle && p.pixel_write_routine == rdp_pixel_write_32) {
        rdp_draw_spans_1cycle_modes<TextureWork, Pixel32Image>(first_line, last_line, tile, left_major);
    } else {
        rdp_draw_spans_1cycle_modes<TextureWork, SpanPixelSlots>(first_line, last_line, tile, left_major);
    }
}
