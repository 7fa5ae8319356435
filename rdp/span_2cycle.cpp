// The two-cycle span renderers: the one-cycle pipeline with two texels, two combiner cycles and two
// blender cycles per pixel. The combiner's first cycle feeds its second; between them texel 1 moves to
// texel 0 and the next pixel's first texel to texel 1, so a second cycle that reads texel 1 reads the next
// pixel's texel. The blender's first cycle mixes by a plain shift into `blended_color`, which the second
// can take as a colour; the first cycle sees the memory colour of the previous pixel's read and hands
// this pixel's read on after it (or when the pixel is rejected).
//
// The four renderers are one template over their texture work: none, one texel from the one-tile rule,
// two texels from the two-tile rule, or two texels carried over from the previous pixel's look-ahead
// (which at the last pixel of a line fetches one step past its end). The level of detail compares the
// pixel with its x and y neighbours.
//
// Attributes wrap as the hardware's adders do: they are stepped as u32 and read as i32 only for
// arithmetic shifts.
#include "rdp/blender.h"
#include "rdp/combiner_vector.h"
#include "rdp/depth.h"
#include "rdp/rdp.h"
#include "rdp/span_texture.h"

namespace {

constexpr RdpGlobals& g = rdp_globals;

constexpr i32 sar(u32 v, int n) { return static_cast<i32>(v) >> n; }

// The attributes in span-line order.
struct Attributes {
    u32 r, g, b, a, s, t, w, z;
};

// The first blender cycle, set 0: a plain shift, never the division table, with the previous pixel's
// depth-code shifts when it blends by memory alpha.
[[gnu::always_inline]] inline void first_blender_cycle() {
    const BlenderInputTable& t = g.blender.inputs;
    g.blender.one_minus_a = ~*t.a[0] & 0xFF;
    i32 a = *t.a[0] >> 3;
    i32 b = *t.b[0] >> 3;
    if (g.mode.blend0_reads_memory_alpha) {
        a = (a >> g.depth.previous_blender_shift_a) & 0x3C;
        b = (b >> g.depth.previous_blender_shift_b) | 3;
    }
    RdpColor& out = g.blender.blended_color;
    out.r = ((*t.p_r[0] * a + *t.m_r[0] * (b + 1)) >> 5) & 0xFF;
    out.g = ((*t.p_g[0] * a + *t.m_g[0] * (b + 1)) >> 5) & 0xFF;
    out.b = ((*t.p_b[0] * a + *t.m_b[0] * (b + 1)) >> 5) & 0xFF;
}

// The shifts of the first blender cycle, from the depth codes of this pixel and the previous one that
// went through the depth stage; formed before the stage replaces the previous code.
void previous_pixel_shifts(u32 code) {
    RdpDepthState& depth = g.depth;
    const i32 c = static_cast<i32>(code);
    if (!g.mode.z_compare_enable) {
        depth.previous_blender_shift_a = 0;
        depth.previous_blender_shift_b = rdp_blender_shift(15 - c);
    } else {
        depth.previous_blender_shift_a = rdp_blender_shift(c - depth.previous_memory_dz_code);
        depth.previous_blender_shift_b = rdp_blender_shift(depth.previous_memory_dz_code - c);
    }
}

template <class TextureWork>
void draw_spans_2cycle(i32 first_line, i32 last_line, i32 tile, i32 left_major) {
    constexpr bool kTextured = TextureWork::kReadsCoordinates;
    const RenderMode& mode = g.mode;
    SpanSteps& steps = g.walker.steps;
    const u32 d = left_major ? 1 : ~0u;
    const Attributes dx = {
        static_cast<u32>(steps.dr_dx) * d, static_cast<u32>(steps.dg_dx) * d,
        static_cast<u32>(steps.db_dx) * d, static_cast<u32>(steps.da_dx) * d,
        static_cast<u32>(steps.ds_dx) * d, static_cast<u32>(steps.dt_dx) * d,
        static_cast<u32>(steps.dw_dx) * d, mode.z_source_primitive ? 0 : static_cast<u32>(steps.dz_dx) * d};
    u32 delta = static_cast<u32>(steps.dz_per_pixel) & 0xFFFF;
    if (mode.z_source_primitive) {
        delta = g.regs.primitive_depth.dz;
        steps.dz_dx_coarse = 0;
        steps.dz_dy_coarse = 0;
    }
    const u32 code = dz_code(delta);
    i32 rgb_dither = 7, alpha_dither = 0;
    TextureWork texture(tile);
    const CombinerVector combiner;
    const u32 width = static_cast<u32>(g.regs.color_image.width);
    const i32* clamp = g.tables.Clamp9To8Table;
    const DitherValueFn dither_values = g.walker.dither_value_routine;
    const RgbDitherFn rgb_dither_routine = g.walker.rgb_dither_routine;
    const PixelReadFn read = g.pixel.pixel_read_2cycle_routine;
    const PixelWriteFn write = g.pixel.pixel_write_routine;

    for (i32 y = first_line; y <= last_line; ++y) {
        const SpanLine& line = g.span_table.lines[y];
        if (!line.valid) continue;
        Attributes at = {static_cast<u32>(line.r),
                         static_cast<u32>(line.g),
                         static_cast<u32>(line.b),
                         static_cast<u32>(line.a),
                         0,
                         0,
                         0,
                         static_cast<u32>(line.z)};
        if (kTextured) {
            at.s = static_cast<u32>(line.s);
            at.t = static_cast<u32>(line.t);
            at.w = static_cast<u32>(line.w);
        }
        if (mode.z_source_primitive) at.z = g.regs.primitive_depth.z;
        u32 pixel = static_cast<u32>(y) * width + static_cast<u32>(line.rx);
        u32 depth_index = (g.regs.depth_image_address >> 1) + pixel;
        const i32 length = left_major ? line.lx - line.rx : line.rx - line.lx;
        if (length >= 0) rdp_build_line_coverage(line, left_major);

        // Catch up from the unscissored major edge: the steps as stored, times rx - unscissored x.
        const u32 k = static_cast<u32>(line.rx - line.unscissored_x);
        at.r += static_cast<u32>(steps.dr_dx) * k;
        at.g += static_cast<u32>(steps.dg_dx) * k;
        at.b += static_cast<u32>(steps.db_dx) * k;
        at.a += static_cast<u32>(steps.da_dx) * k;
        at.z += (mode.z_source_primitive ? 0 : static_cast<u32>(steps.dz_dx)) * k;
        if (kTextured) {
            at.s += static_cast<u32>(steps.ds_dx) * k;
            at.t += static_cast<u32>(steps.dt_dx) * k;
            at.w += static_cast<u32>(steps.dw_dx) * k;
        }
        if (length < 0) continue;

        const SpanLine& next = g.span_table.lines[y + 1];
        const SpanLine* next_line = next.valid ? &next : nullptr;
        i32 x = line.rx;
        for (i32 j = 0; j <= length; ++j) {
            // 1. Coverage.
            const u8* info = g.tables.CoverageInfoTable[g.coverage.CoverageBuffer[x & 0x3FF]];
            u32 coverage = info[0];
            const u32 ox = info[2], oy = info[3];

            // 2. Texels.
            texture.fetch(SpanTexelContext{{at.s, at.t, at.w}, {dx.s, dx.t, dx.w}, j, length, next_line});

            // 3. Shade and z, corrected to the first covered sample of a partly covered pixel.
            i32 rgba[4];
            u32 z;
            if (coverage == 8) {
                rgba[0] = sar(at.r, 16);
                rgba[1] = sar(at.g, 16);
                rgba[2] = sar(at.b, 16);
                rgba[3] = sar(at.a, 16);
                z = (at.z >> 10) >> 3;
            } else {
                const i32 sox = static_cast<i32>(ox), soy = static_cast<i32>(oy);
                rgba[0] = (steps.dr_dx_coarse * sox + steps.dr_dy_coarse * soy + (sar(at.r, 14) << 2)) >> 4;
                rgba[1] = (steps.dg_dx_coarse * sox + steps.dg_dy_coarse * soy + (sar(at.g, 14) << 2)) >> 4;
                rgba[2] = (steps.db_dx_coarse * sox + steps.db_dy_coarse * soy + (sar(at.b, 14) << 2)) >> 4;
                rgba[3] = (steps.da_dx_coarse * sox + steps.da_dy_coarse * soy + (sar(at.a, 14) << 2)) >> 4;
                const u32 zc = static_cast<u32>(steps.dz_dx_coarse) * ox + static_cast<u32>(steps.dz_dy_coarse) * oy +
                               ((at.z >> 10) << 2);
                z = static_cast<u32>(sar(zc, 5));
            }
            // One write: the combiner reads the shade colour with one.
            rdp_store_whole(g.span.shade_color, {clamp[rgba[0] & 0x1FF], clamp[rgba[1] & 0x1FF], clamp[rgba[2] & 0x1FF],
                                                 clamp[rgba[3] & 0x1FF]});
            switch ((z >> 17) & 3) {
                case 2: z = 0x3FFFF; break;
                case 3: z = 0; break;
                default: z &= 0x3FFFF; break;
            }

            // 4-6. Dither values, both combiner cycles, the frame-buffer read.
            dither_values(x, y, &rgb_dither, &alpha_dither);
            i32 alpha_compare_value = 0;
            combiner.combine_pixel(alpha_dither, &coverage, &alpha_compare_value);
            u32 memory_coverage = 0;
            read(pixel, &memory_coverage);

            // 7-9. Depth, alpha compare and the coverage gate.
            if (mode.first_blend_reads_memory_alpha) previous_pixel_shifts(code);
            const DepthOutcome outcome = rdp_depth_stage(z, delta, code, depth_index, memory_coverage, &coverage);
            const bool drawn = outcome.pass &&
                               (!mode.alpha_compare_enable || rdp_alpha_compare_passes(alpha_compare_value)) &&
                               (mode.antialias_enable ? coverage != 0 : info[1] != 0);
            if (drawn) {
                // 10-13. The two blender cycles, the RGB dither, the writes.
                first_blender_cycle();
                g.pixel.memory_color = g.pixel.memory_color_2cycle;
                i32 rgb[3];
                rdp_blend_stage(1, outcome.blend, outcome.overflow, rgb);
                rgb_dither_routine(&rgb[0], &rgb[1], &rgb[2], rgb_dither);
                write(pixel, rgb[0], rgb[1], rgb[2], outcome.blend, coverage, memory_coverage);
                if (mode.z_update_enable) rdp_depth_write(depth_index, z, code);
            } else {
                g.pixel.memory_color = g.pixel.memory_color_2cycle;
            }

            // 14. The next pixel.
            at.r += dx.r;
            at.g += dx.g;
            at.b += dx.b;
            at.a += dx.a;
            at.z += dx.z;
            if (kTextured) {
                at.s += dx.s;
                at.t += dx.t;
                at.w += dx.w;
            }
            x += left_major ? 1 : -1;
            pixel += d;
            depth_index += d;
        }
    }
}

}  // namespace

void rdp_draw_spans_2cycle_next_texel(i32 first_line, i32 last_line, i32 tile, i32 left_major) {
    draw_spans_2cycle<TwoCycleTexture<TwoCycleTexels::NextTexel>>(first_line, last_line, tile, left_major);
}
void rdp_draw_spans_2cycle_two_texels(i32 first_line, i32 last_line, i32 tile, i32 left_major) {
    draw_spans_2cycle<TwoCycleTexture<TwoCycleTexels::TwoTexels>>(first_line, last_line, tile, left_major);
}
void rdp_draw_spans_2cycle_one_texel(i32 first_line, i32 last_line, i32 tile, i32 left_major) {
    draw_spans_2cycle<TwoCycleTexture<TwoCycleTexels::OneTexel>>(first_line, last_line, tile, left_major);
}
void rdp_draw_spans_2cycle_untextured(i32 first_line, i32 last_line, i32 tile, i32 left_major) {
    draw_spans_2cycle<SpanNoTexture>(first_line, last_line, tile, left_major);
}
