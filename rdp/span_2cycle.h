// The two-cycle span renderers: the one-cycle pipeline with two texels, two combiner cycles and two
// blender cycles per pixel. The combiner's first cycle feeds its second; between them texel 1 moves to
// texel 0 and the next pixel's first texel to texel 1, so a second cycle that reads texel 1 reads the next
// pixel's texel. The blender's first cycle mixes by a plain shift into `blended_color`, which the second
// can take as a colour; the first cycle sees the memory colour of the previous pixel's read and hands
// this pixel's read on after it (or when the pixel is rejected).
//
// The four renderers (rdp/span_2cycle.cpp) are one pixel loop, `TwoCyclePipeline::draw`, over their
// texture work: none, one texel from the one-tile rule, two texels from the two-tile rule, or two texels
// carried over from the previous pixel's look-ahead (which at the last pixel of a line fetches one step
// past its end). The level of detail compares the pixel with its x and y neighbours. The loop walks the
// lines as the one-cycle one does (`SpanWalk`) and is chosen once per primitive as that one is
// (`rdp_draw_spans_chosen`): with the modes it can fix and the 16- or 32-bit pixels inline.
#pragma once

#include "rdp/span_1cycle.h"

// Pixel j's first combiner cycle where the texture work worked it out ahead, else null.
template <class TextureWork>
[[gnu::always_inline]] inline const __m128i* rdp_first_cycle_ahead(const TextureWork& texture, i32 j) {
    if constexpr (requires { texture.first_cycle_of(j); }) {
        return texture.first_cycle_of(j);
    } else {
        return nullptr;
    }
}

// The first blender cycle, set 0: a plain shift, never the division table, with the previous pixel's
// depth-code shifts when it blends by memory alpha. Its inputs are taken once per primitive.
class FirstBlenderCycle {
public:
    FirstBlenderCycle() {
        const RdpGlobals& g = rdp_globals;
        const BlenderInputTable& t = g.blender.inputs;
        a_ = t.a[0];
        b_ = t.b[0];
        p_[0] = t.p_r[0];
        p_[1] = t.p_g[0];
        p_[2] = t.p_b[0];
        m_[0] = t.m_r[0];
        m_[1] = t.m_g[0];
        m_[2] = t.m_b[0];
        reads_memory_alpha_ = g.mode.blend0_reads_memory_alpha != 0;
        // P and M the same colour weighted by A and 1 - A: the weights' 5-bit cuts sum to 32 whatever A
        // is, so the cycle gives P.
        passes_p_ =
            p_[0] == m_[0] && p_[1] == m_[1] && p_[2] == m_[2] && b_ == &g.blender.one_minus_a && !reads_memory_alpha_;
    }

    // Whether the cycle passes P and P is `colour`.
    bool passes(const RdpColor& colour) const {
        return passes_p_ && p_[0] == &colour.r && p_[1] == &colour.g && p_[2] == &colour.b;
    }

    // The one-minus-A cell is written first, so a B input that points at it sees this pixel's value.
    [[gnu::always_inline]] void blend() const {
        RdpGlobals& g = rdp_globals;
        g.blender.one_minus_a = ~*a_ & 0xFF;
        RdpColor& out = g.blender.blended_color;
        if (passes_p_) {
            out.r = *p_[0];
            out.g = *p_[1];
            out.b = *p_[2];
            return;
        }
        i32 a = *a_ >> 3;
        i32 b = *b_ >> 3;
        if (reads_memory_alpha_) {
            a = (a >> g.depth.previous_blender_shift_a) & 0x3C;
            b = (b >> g.depth.previous_blender_shift_b) | 3;
        }
        out.r = ((*p_[0] * a + *m_[0] * (b + 1)) >> 5) & 0xFF;
        out.g = ((*p_[1] * a + *m_[1] * (b + 1)) >> 5) & 0xFF;
        out.b = ((*p_[2] * a + *m_[2] * (b + 1)) >> 5) & 0xFF;
    }

private:
    const i32* a_;
    const i32* b_;
    const i32* p_[3];
    const i32* m_[3];
    bool reads_memory_alpha_;
    bool passes_p_;
};

// Both blender cycles in modes that blend nothing (the second cycle passes its P), where the first
// passes the pixel colour weighted by the pixel alpha and the second's P is the first's result: the
// pixel colour is drawn, and written as the first's result; the cells end as the two cycles leave them.
inline bool rdp_two_cycle_blends_pass_pixel(const FirstBlenderCycle& first) {
    const RdpGlobals& g = rdp_globals;
    const BlenderInputTable& t = g.blender.inputs;
    const RdpColor &pixel = g.combiner.pixel_color, &blended = g.blender.blended_color;
    return first.passes(pixel) && t.a[0] == &pixel.a && t.p_r[1] == &blended.r && t.p_g[1] == &blended.g &&
           t.p_b[1] == &blended.b;
}
[[gnu::always_inline]] inline void rdp_two_cycle_blend_passing_pixel(i32 rgb[3]) {
    RdpGlobals& g = rdp_globals;
    const RdpColor& pixel = g.combiner.pixel_color;
    RdpColor& blended = g.blender.blended_color;
    g.blender.one_minus_a = ~pixel.a & 0xFF;
    blended.r = rgb[0] = pixel.r;
    blended.g = rgb[1] = pixel.g;
    blended.b = rgb[2] = pixel.b;
}

// The shifts of the first blender cycle, from the depth codes of this pixel and the previous one that
// went through the depth stage; formed before the stage replaces the previous code.
template <PixelModes kModes>
void rdp_previous_pixel_shifts(u32 code) {
    RdpDepthState& depth = rdp_globals.depth;
    const i32 c = static_cast<i32>(code);
    if (!rdp_mode_on(kModes.z_compare, rdp_globals.mode.z_compare_enable)) {
        depth.previous_blender_shift_a = 0;
        depth.previous_blender_shift_b = rdp_blender_shift(15 - c);
    } else {
        depth.previous_blender_shift_a = rdp_blender_shift(c - depth.previous_memory_dz_code);
        depth.previous_blender_shift_b = rdp_blender_shift(depth.previous_memory_dz_code - c);
    }
}

// The two-cycle pipeline. `draw`: kModes the modes the instance fixes, PixelImage the colour-image
// reader (into `memory_color_2cycle`) and writer.
struct TwoCyclePipeline : SpanPipelineReader<&RdpPixelState::pixel_read_2cycle_routine, rdp_pixel_read_16_2cycle,
                                             rdp_pixel_read_32_2cycle> {
    template <class TextureWork, PixelModes kModes, class PixelImage>
    static void draw(i32 first_line, i32 last_line, i32 tile, i32 left_major) {
        RdpGlobals& g = rdp_globals;
        const RenderMode& mode = g.mode;
        SpanWalk<TextureWork, kModes, PixelImage> walk(left_major);
        const u32 delta = walk.stepping.delta, code = walk.stepping.code;
        TextureWork texture(tile);
        const CombinerVector combiner;
        const FirstBlenderCycle first_blender;
        const bool passes_pixel = kModes.blend == ModeUse::Off && rdp_two_cycle_blends_pass_pixel(first_blender);
        const bool first_blend_reads_memory_alpha = mode.first_blend_reads_memory_alpha != 0;
        // Where neither blender set reads the memory colour, nothing reads `memory_color` while the
        // primitive is drawn: the last pixel's read is handed on at the end, which leaves it as every
        // pixel's hand-over would. (The 16-byte copy waits for the reader's channel writes.)
        const bool hands_over_every_read = rdp_blender_set_reads_memory(0) || rdp_blender_set_reads_memory(1);
        const bool z_update = mode.z_update_enable != 0;

        const bool any_pixel = walk.lines(
            first_line, last_line, left_major, [&](const SpanPixel& p, const u8* info) __attribute__((always_inline)) {
                // 1-3. Coverage, texels, shade and z.
                u32 coverage = info[0];
                texture.fetch(p.j, [&] { return walk.texel_context(p); });
                const u32 z = rdp_span_shade_and_z(p.at, info);

                // 4-6. Dither values, both combiner cycles, the frame-buffer read.
                const auto dither = walk.dither_values(p);
                i32 alpha_compare_value = 0;
                __m128i shade;
                std::memcpy(&shade, &g.span.shade_color, sizeof shade);
                combiner.combine_pixel<kModes>(shade, dither.alpha, &coverage, &alpha_compare_value,
                                               rdp_first_cycle_ahead(texture, p.j));
                u32 memory_coverage = 0;
                walk.image.read(g.pixel.memory_color_2cycle, p.pixel, &memory_coverage);

                // 7-9. Depth, alpha compare and the coverage gate; a rejected pixel hands its read on.
                if (first_blend_reads_memory_alpha) rdp_previous_pixel_shifts<kModes>(code);
                const DepthOutcome outcome =
                    walk.depth_image.template stage<kModes>(z, delta, code, p.depth_index, memory_coverage, &coverage);
                const bool drawn =
                    outcome.pass &&
                    (!rdp_mode_on(kModes.alpha_compare, mode.alpha_compare_enable) ||
                     rdp_alpha_compare_passes(alpha_compare_value)) &&
                    (rdp_mode_on(kModes.antialias, mode.antialias_enable) ? coverage != 0 : info[1] != 0);
                if (!drawn) {
                    if (hands_over_every_read) g.pixel.memory_color = g.pixel.memory_color_2cycle;
                    return;
                }

                // 10-13. The two blender cycles, with the read handed on between them, the RGB dither, the
                // writes.
                i32 rgb[3];
                if (passes_pixel) {
                    rdp_two_cycle_blend_passing_pixel(rgb);
                    if (hands_over_every_read) g.pixel.memory_color = g.pixel.memory_color_2cycle;
                } else {
                    first_blender.blend();
                    if (hands_over_every_read) g.pixel.memory_color = g.pixel.memory_color_2cycle;
                    rdp_blend_stage<kModes>(1, outcome.blend, outcome.overflow, rgb);
                }
                walk.dither_rgb(rgb, dither);
                walk.image.write(p.pixel, rgb[0], rgb[1], rgb[2], outcome.blend, coverage, memory_coverage);
                if (z_update) walk.depth_image.write(p.depth_index, z, code);
            });
        if (any_pixel && !hands_over_every_read) g.pixel.memory_color = g.pixel.memory_color_2cycle;
    }
};
