// The one-cycle span renderer: one function template, `rdp_draw_spans_1cycle<TextureWork>`, that walks
// the valid lines of a primitive from the major-edge side to the minor-edge side (`SpanWalk`, which the
// two-cycle renderer shares) and runs every pixel through the fixed one-cycle pipeline:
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
//   Combiner: the combiner evaluation and pixel finish, OneCycleCombinerChannels or OneCycleCombinerVector;
//   void fetch(i32 j, const Context& context): step 2 of pixel j of the line, before the shade colour;
//       it writes `texel0`, `texel1` and `lod_fraction` as its renderer requires, and calls
//       `context()` for the pixel's `SpanTexelContext` when it needs more than j.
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
// Each evaluates the cycle and finishes the pixel (`rdp_combiner_finish_pixel`) with `finish`.
struct OneCycleCombinerChannels : CombinerCycleInputs {
    OneCycleCombinerChannels() : CombinerCycleInputs(1) {}

    template <PixelModes kModes>
    [[gnu::always_inline]] void finish(const RdpColor& shade, i32 alpha_dither, u32* coverage) const {
        rdp_combiner_finish_pixel<kModes>(evaluate(shade), 1, alpha_dither, coverage);
    }
};
// The vector one takes A x C alone where the cycle is a product (texel 0 times shade, ...).
// A product whose C is the shade takes it as step 3 wrote it, so that the compiler keeps it in a
// register.
struct OneCycleCombinerVector : CombinerVector {
    std::pair<const i32*, const i32*> product_operands = product_inputs(1);
    bool times_shade = product_operands.second == &rdp_globals.span.shade_color.r;

    [[gnu::always_inline]] __m128i evaluate(const RdpColor& shade) const {
        if (!product_operands.first) return evaluate_lanes(1);
        __m128i a, c;
        std::memcpy(&a, product_operands.first, sizeof a);
        std::memcpy(&c, times_shade ? &shade.r : product_operands.second, sizeof c);
        return product(a, c);
    }

    template <PixelModes kModes>
    [[gnu::always_inline]] void finish(const RdpColor& shade, i32 alpha_dither, u32* coverage) const {
        rdp_combiner_finish_lanes<kModes>(evaluate(shade), alpha_dither, coverage);
    }
};

// The untextured renderer's texture work: none.
struct SpanNoTexture {
    static constexpr bool kReadsCoordinates = false;
    using Combiner = OneCycleCombinerChannels;
    explicit SpanNoTexture(i32) {}
    template <class Context>
    void fetch(i32, const Context&) {}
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

// The attribute steps of a primitive, taken once per primitive: the x steps as stored and in the
// direction of drawing, and the depth delta with its code. A renderer whose texture work reads no
// coordinates neither reads nor steps S, T and W. With primitive depth every pixel takes the primitive's
// depth and delta, and the rest of the primitive has no depth steps.
struct SpanStepping {
    bool coordinates;
    bool primitive_z;
    SpanAttributes stored, dx;
    u32 x_step;  // 1, or ~0 when x decreases
    u32 delta, code;

    SpanStepping(bool reads_coordinates, i32 left_major)
        : coordinates(reads_coordinates), primitive_z(rdp_globals.mode.z_source_primitive != 0) {
        SpanSteps& steps = rdp_globals.walker.steps;
        stored = {SpanVector{static_cast<u32>(steps.dr_dx), static_cast<u32>(steps.dg_dx),
                             static_cast<u32>(steps.db_dx), static_cast<u32>(steps.da_dx)},
                  SpanVector{coordinates ? static_cast<u32>(steps.ds_dx) : 0u,
                             coordinates ? static_cast<u32>(steps.dt_dx) : 0u,
                             coordinates ? static_cast<u32>(steps.dw_dx) : 0u,
                             primitive_z ? 0u : static_cast<u32>(steps.dz_dx)}};
        const bool increasing = left_major != 0;
        dx = increasing ? stored : SpanAttributes{0u - stored.rgba, 0u - stored.stwz};
        x_step = increasing ? 1u : ~0u;
        if (primitive_z) {
            delta = rdp_globals.regs.primitive_depth.dz;
            steps.dz_dx_coarse = 0;
            steps.dz_dy_coarse = 0;
        } else {
            delta = static_cast<u32>(steps.dz_per_pixel) & 0xFFFF;
        }
        code = dz_code(delta);
    }

    // The accumulators of a line at rx: its values at the unscissored major edge caught up, in either
    // direction, by the steps as stored times rx - unscissored_x, wrapping.
    SpanAttributes line_start(const SpanLine& line) const {
        SpanAttributes at{
            SpanVector{static_cast<u32>(line.r), static_cast<u32>(line.g), static_cast<u32>(line.b),
                       static_cast<u32>(line.a)},
            SpanVector{coordinates ? static_cast<u32>(line.s) : 0u, coordinates ? static_cast<u32>(line.t) : 0u,
                       coordinates ? static_cast<u32>(line.w) : 0u,
                       primitive_z ? rdp_globals.regs.primitive_depth.z : static_cast<u32>(line.z)}};
        const u32 k = static_cast<u32>(line.rx) - static_cast<u32>(line.unscissored_x);
        at.rgba += stored.rgba * k;
        at.stwz += stored.stwz * k;
        return at;
    }
};

// A pixel's shade colour into `shade_color` with one write (the four-channel combiner reads it with
// one), and its 18-bit z; a partly covered pixel is taken at its first covered sample. `info` is the
// pixel's `CoverageInfoTable` row.
[[gnu::always_inline]] inline u32 rdp_span_shade_and_z(const SpanAttributes& at, const u8* info) {
    const SpanSteps& steps = rdp_globals.walker.steps;
    __m128i rgba;
    i32 z;
    if (info[0] == 8) {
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
        z = (steps.dz_dx_coarse * ox + steps.dz_dy_coarse * oy + static_cast<i32>((at.stwz[3] >> 10) << 2)) >> 5;
    }
    const __m128i clamped = rdp_clamp9_to_8(rgba);
    std::memcpy(&rdp_globals.span.shade_color, &clamped, sizeof clamped);
    // Bits 18-17 of z: 10 saturates, 11 (below zero) gives 0.
    const u32 z_high = (static_cast<u32>(z) >> 17) & 3;
    return z_high < 2 ? static_cast<u32>(z) & 0x3FFFF : z_high == 2 ? 0x3FFFF : 0;
}

// The colour-image pixels through the slots' reader (`kReader`: the one- or the two-cycle one) and
// writer, for the sizes that do not run inline.
template <PixelReadFn RdpPixelState::*kReader>
struct SpanPixelSlots {
    PixelReadFn read_routine = rdp_globals.pixel.*kReader;
    PixelWriteFn write_routine = rdp_globals.pixel.pixel_write_routine;

    // The reader writes the memory colour itself.
    void read(RdpColor&, u32 pixel, u32* memory_coverage) const { read_routine(pixel, memory_coverage); }
    void write(u32 pixel, i32 r, i32 gr, i32 b, i32 blend, u32 coverage, u32 memory_coverage) const {
        write_routine(pixel, r, gr, b, blend, coverage, memory_coverage);
    }
};

// A pixel's place on its line, as the walk hands it to a pipeline's steps.
struct SpanPixel {
    SpanAttributes at;          // the attribute accumulators at the pixel
    u32 x;                      // the pixel's x
    i32 y;                      // its line
    u32 pixel;                  // y x image width + x
    u32 depth_index;            // its halfword in the depth image
    i32 j;                      // its step along the line, 0 to length
    i32 length;                 // the line's last step
    const SpanLine* next_line;  // line y + 1 when its `valid` is set, else null
};

// What a pipeline's pixel loop takes once per primitive, and the walk over the primitive's valid lines
// from the major-edge side to the minor-edge side. kModes: the modes the instance fixes. PixelImage: the
// colour-image reader and writer, Pixel16Image or Pixel32Image inline when the slots hold those sizes'
// routines, else SpanPixelSlots.
template <class TextureWork, PixelModes kModes, class PixelImage>
struct SpanWalk {
    const SpanStepping stepping;
    DitherLine dither;
    // A dither-value routine that writes nothing leaves these.
    i32 rgb_dither = 7, alpha_dither = 0;
    const RgbDitherFn rgb_dither_routine;
    const bool rgb_noise;
    const PixelImage image;
    const DepthImage depth_image;

    explicit SpanWalk(i32 left_major)
        : stepping(TextureWork::kReadsCoordinates, left_major),
          dither(rdp_globals.walker.dither_value_routine, rdp_globals.mode.dither_select),
          rgb_dither_routine(rdp_globals.walker.rgb_dither_routine),
          rgb_noise(kModes.dither_by_position != ModeUse::On && rdp_globals.mode.rgb_dither_select == 2) {}

    // What the texture work sees of the pixel. The texture work lives beside the walk, not in it: its
    // calls would otherwise keep the walk's state in memory.
    [[gnu::always_inline]] SpanTexelContext texel_context(const SpanPixel& p) const {
        const SpanAttributes& dx = stepping.dx;
        return {{p.at.stwz[0], p.at.stwz[1], p.at.stwz[2]},
                {dx.stwz[0], dx.stwz[1], dx.stwz[2]},
                p.j,
                p.length,
                p.next_line};
    }
    // The pixel's dither values. By position they are the line's values for x & 3, handed on in
    // registers; a routine that draws on the generator, or writes nothing, keeps them in `rgb_dither`
    // and `alpha_dither` from pixel to pixel.
    struct DitherValues {
        i32 rgb, alpha;
    };
    [[gnu::always_inline]] DitherValues dither_values(const SpanPixel& p) {
        if (rdp_mode_on(kModes.dither_by_position, dither.by_position))
            return {dither.rgb[p.x & 3], dither.alpha[p.x & 3]};
        dither.values<ModeUse::Off>(static_cast<i32>(p.x), p.y, &rgb_dither, &alpha_dither);
        return {rgb_dither, alpha_dither};
    }
    // The RGB dither of the blended colour.
    [[gnu::always_inline]] void dither_rgb(i32 rgb[3], const DitherValues& values) const {
        rdp_rgb_dither_call(rgb_dither_routine, rgb_noise, &rgb[0], &rgb[1], &rgb[2], values.rgb);
    }

    // Runs `draw_pixel(p, info)` for every pixel of lines `first_line` to `last_line`, `info` being the
    // pixel's `CoverageInfoTable` row; a stage that rejects the pixel returns, and the stepping still
    // happens. `draw_pixel` is inlined into the loop: as a call it costs a pipeline about a third of its
    // speed. Returns whether there was a pixel.
    template <class DrawPixel>
    [[gnu::always_inline]] bool lines(i32 first_line, i32 last_line, i32 left_major, DrawPixel&& draw_pixel) {
        RdpGlobals& g = rdp_globals;
        const u32 width = static_cast<u32>(g.regs.color_image.width);
        const u32 depth_base = g.regs.depth_image_address >> 1;
        const u8(*coverage_info)[4] = g.tables.CoverageInfoTable;
        const SpanAttributes& dx = stepping.dx;
        bool any = false;
        for (i32 y = first_line; y <= last_line; ++y) {
            const SpanLine& line = g.span_table.lines[y];
            if (!line.valid) continue;
            const i32 length = left_major ? line.lx - line.rx : line.rx - line.lx;
            if (length < 0) continue;
            any = true;
            rdp_build_line_coverage(line, left_major);
            dither.start_line(y, rgb_dither, alpha_dither);
            SpanAttributes at = stepping.line_start(line);
            u32 x = static_cast<u32>(line.rx);
            u32 pixel = static_cast<u32>(y) * width + x;
            u32 depth_index = depth_base + pixel;
            const SpanLine& next = g.span_table.lines[y + 1];
            const SpanLine* next_line = next.valid ? &next : nullptr;
            for (i32 j = 0; j <= length; ++j) {
                draw_pixel(SpanPixel{at, x, y, pixel, depth_index, j, length, next_line},
                           coverage_info[g.coverage.CoverageBuffer[x & 0x3FF]]);
                at.rgba += dx.rgba;
                at.stwz += dx.stwz;
                x += stepping.x_step;
                pixel += stepping.x_step;
                depth_index += stepping.x_step;
            }
        }
        return any;
    }
};

template <class TextureWork, PixelModes kModes, class PixelImage>
void rdp_draw_spans_1cycle_pixels(i32 first_line, i32 last_line, i32 tile, i32 left_major) {
    RdpGlobals& g = rdp_globals;
    const RenderMode& mode = g.mode;
    SpanWalk<TextureWork, kModes, PixelImage> walk(left_major);
    const u32 delta = walk.stepping.delta, code = walk.stepping.code;
    TextureWork texture(tile);
    const typename TextureWork::Combiner combiner;
    // Without image read the memory coverage is 7 whatever the image holds; where the blender does not
    // read the memory colour either, only a line's last pixel reads the image, which leaves
    // `memory_color` as every pixel's read would: nothing reads it in between.
    const bool reads_memory = mode.image_read_enable || rdp_blender_set_reads_memory(0);

    walk.lines(
        first_line, last_line, left_major, [&](const SpanPixel& p, const u8* info) __attribute__((always_inline)) {
            // 1: the coverage mask.
            u32 coverage = info[0];
            const u32 centre = info[1];

            // 2: the texture work.
            texture.fetch(p.j, [&] { return walk.texel_context(p); });

            // 3: shade colour and z.
            const u32 z18 = rdp_span_shade_and_z(p.at, info);
            RdpColor& shade = g.span.shade_color;

            // 4-7: dither values, the combiner, the pixel alpha rules and the shade alpha dither.
            const auto dither = walk.dither_values(p);
            combiner.template finish<kModes>(shade, dither.alpha, &coverage);

            // 8-11: frame-buffer read, depth stage, alpha compare, coverage gate.
            u32 memory_coverage = 7;
            if (reads_memory || p.j == p.length) walk.image.read(g.pixel.memory_color, p.pixel, &memory_coverage);
            const DepthOutcome depth =
                walk.depth_image.template stage<kModes>(z18, delta, code, p.depth_index, memory_coverage, &coverage);
            if (!depth.pass) return;
            if (rdp_mode_on(kModes.alpha_compare, mode.alpha_compare_enable) &&
                !rdp_alpha_compare_passes(g.combiner.pixel_color.a)) {
                return;
            }
            if (rdp_mode_on(kModes.antialias, mode.antialias_enable) ? coverage == 0 : centre == 0) return;

            // 12-15: blender, RGB dither, colour write, depth write.
            i32 rgb[3];
            rdp_blend_pixel_one_cycle<kModes>(depth.blend, depth.overflow, rgb);
            walk.dither_rgb(rgb, dither);
            walk.image.write(p.pixel, rgb[0], rgb[1], rgb[2], depth.blend, coverage, memory_coverage);
            if (mode.z_update_enable) walk.depth_image.write(p.depth_index, z18, code);
        });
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

// A pipeline's pixel loop, `Pipeline::draw<TextureWork, kModes, PixelImage>`, chosen once per primitive:
// with the modes it can fix, and with the 16- or 32-bit pixel routines inline when the slots hold them
// (the pipeline's reader, `Pipeline::kReader`, and the writer).
template <class Pipeline, class TextureWork, class PixelImage>
void rdp_draw_spans_modes(i32 first_line, i32 last_line, i32 tile, i32 left_major) {
    const RdpGlobals& g = rdp_globals;
    const RenderMode& m = g.mode;
    const bool by_position = DitherLine(g.walker.dither_value_routine, m.dither_select).by_position;
    const bool plain = !m.antialias_enable && !m.alpha_compare_enable && !m.key_enable && !m.coverage_times_alpha &&
                       !m.alpha_from_coverage && !m.force_blend && !m.color_on_coverage && by_position;
    const bool antialiased_z = m.antialias_enable && m.z_compare_enable && !m.alpha_compare_enable && by_position;
    if (plain && m.z_compare_enable) {
        Pipeline::template draw<TextureWork, kPlainModesZ, PixelImage>(first_line, last_line, tile, left_major);
    } else if (plain) {
        Pipeline::template draw<TextureWork, kPlainModesNoZ, PixelImage>(first_line, last_line, tile, left_major);
    } else if (antialiased_z) {
        Pipeline::template draw<TextureWork, kAntialiasedModesZ, PixelImage>(first_line, last_line, tile, left_major);
    } else {
        Pipeline::template draw<TextureWork, kPixelModesAsSet, PixelImage>(first_line, last_line, tile, left_major);
    }
}

template <class Pipeline, class TextureWork>
void rdp_draw_spans_chosen(i32 first_line, i32 last_line, i32 tile, i32 left_major) {
    const RdpPixelState& p = rdp_globals.pixel;
    const PixelReadFn read = p.*Pipeline::kReader;
    if (read == Pipeline::kRead16 && p.pixel_write_routine == rdp_pixel_write_16) {
        rdp_draw_spans_modes<Pipeline, TextureWork, Pixel16Image>(first_line, last_line, tile, left_major);
    } else if (read == Pipeline::kRead32 && p.pixel_write_routine == rdp_pixel_write_32) {
        rdp_draw_spans_modes<Pipeline, TextureWork, Pixel32Image>(first_line, last_line, tile, left_major);
    } else {
        rdp_draw_spans_modes<Pipeline, TextureWork, SpanPixelSlots<Pipeline::kReader>>(first_line, last_line, tile,
                                                                                       left_major);
    }
}

// A pipeline's colour-image reader: its slot, and the 16- and 32-bit routines the slot may hold.
template <PixelReadFn RdpPixelState::*kSlot, PixelReadFn kSlot16, PixelReadFn kSlot32>
struct SpanPipelineReader {
    static constexpr PixelReadFn RdpPixelState::*kReader = kSlot;
    static constexpr PixelReadFn kRead16 = kSlot16;
    static constexpr PixelReadFn kRead32 = kSlot32;
};

// The one-cycle pipeline.
struct OneCyclePipeline : SpanPipelineReader<&RdpPixelState::pixel_read_1cycle_routine, rdp_pixel_read_16_1cycle,
                                             rdp_pixel_read_32_1cycle> {
    template <class TextureWork, PixelModes kModes, class PixelImage>
    static void draw(i32 first_line, i32 last_line, i32 tile, i32 left_major) {
        rdp_draw_spans_1cycle_pixels<TextureWork, kModes, PixelImage>(first_line, last_line, tile, left_major);
    }
};

template <class TextureWork>
void rdp_draw_spans_1cycle(i32 first_line, i32 last_line, i32 tile, i32 left_major) {
    rdp_draw_spans_chosen<OneCyclePipeline, TextureWork>(first_line, last_line, tile, left_major);
}
