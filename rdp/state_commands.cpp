// The commands that set state and draw nothing: the mode word, the constant colours, the images, the
// scissor, the chroma key, the YUV factors, the primitive depth and the synchronisation commands. Each
// value stays until the same command sets it again.
#include "core/device.h"
#include "core/mi.h"
#include "rdp/rdp.h"

namespace {

RdpColor color_from_word(u32 w) {
    return {static_cast<i32>(w >> 24), static_cast<i32>((w >> 16) & 0xFF), static_cast<i32>((w >> 8) & 0xFF),
            static_cast<i32>(w & 0xFF)};
}

// A 9-bit field as two's complement.
constexpr i32 s9(u32 field) { return static_cast<i32>(field & 0x1FF) - static_cast<i32>((field & 0x100) << 1); }

// A YUV factor stored as 2 x (signed 9-bit field) + 1.
constexpr i32 convert_factor(u32 field) { return 2 * s9(field) + 1; }

struct RenderModeField {
    i32 RenderMode::*field;
    u8 word;  // 0 for w0, 1 for w1
    u8 shift;
    u8 width;
};

// clang-format off
constexpr RenderModeField kRenderModeFields[] = {
    {&RenderMode::cycle_type,             0, 20, 2},
    {&RenderMode::perspective_enable,     0, 19, 1},
    {&RenderMode::detail_texture_enable,  0, 18, 1},
    {&RenderMode::sharpen_texture_enable, 0, 17, 1},
    {&RenderMode::lod_enable,             0, 16, 1},
    {&RenderMode::tlut_enable,            0, 15, 1},
    {&RenderMode::tlut_type_ia,           0, 14, 1},
    {&RenderMode::sample_2x2,             0, 13, 1},
    {&RenderMode::mid_texel,              0, 12, 1},
    {&RenderMode::bilerp_cycle0,          0, 11, 1},
    {&RenderMode::bilerp_cycle1,          0, 10, 1},
    {&RenderMode::convert_one,            0,  9, 1},
    {&RenderMode::key_enable,             0,  8, 1},
    {&RenderMode::rgb_dither_select,      0,  6, 2},
    {&RenderMode::alpha_dither_select,    0,  4, 2},
    {&RenderMode::blend_p_0,              1, 30, 2},
    {&RenderMode::blend_p_1,              1, 28, 2},
    {&RenderMode::blend_a_0,              1, 26, 2},
    {&RenderMode::blend_a_1,              1, 24, 2},
    {&RenderMode::blend_m_0,              1, 22, 2},
    {&RenderMode::blend_m_1,              1, 20, 2},
    {&RenderMode::blend_b_0,              1, 18, 2},
    {&RenderMode::blend_b_1,              1, 16, 2},
    {&RenderMode::force_blend,            1, 14, 1},
    {&RenderMode::alpha_from_coverage,    1, 13, 1},
    {&RenderMode::coverage_times_alpha,   1, 12, 1},
    {&RenderMode::z_mode,                 1, 10, 2},
    {&RenderMode::coverage_destination,   1,  8, 2},
    {&RenderMode::color_on_coverage,      1,  7, 1},
    {&RenderMode::image_read_enable,      1,  6, 1},
    {&RenderMode::z_update_enable,        1,  5, 1},
    {&RenderMode::z_compare_enable,       1,  4, 1},
    {&RenderMode::antialias_enable,       1,  3, 1},
    {&RenderMode::z_source_primitive,     1,  2, 1},
    {&RenderMode::alpha_dither_enable,    1,  1, 1},
    {&RenderMode::alpha_compare_enable,   1,  0, 1},
};
// clang-format on

// The P and M colour selectors: 0 the combiner's pixel colour (set 0) or the first blender cycle's result
// (set 1), 1 the memory colour, 2 the blend colour, 3 the fog colour.
const RdpColor* blender_color_input(u32 selector, u32 set) {
    RdpGlobals& g = rdp_globals;
    switch (selector) {
        case 0: return set == 0 ? &g.combiner.pixel_color : &g.blender.blended_color;
        case 1: return &g.pixel.memory_color;
        case 2: return &g.regs.blend_color;
        default: return &g.regs.fog_color;
    }
}

// A: 0 the pixel alpha, 1 fog alpha, 2 shade alpha, 3 zero.
const i32* blender_a_input(u32 selector) {
    RdpGlobals& g = rdp_globals;
    switch (selector) {
        case 0: return &g.combiner.pixel_color.a;
        case 1: return &g.regs.fog_color.a;
        case 2: return &g.span.shade_color.a;
        default: return &g.blender.constant_zero;
    }
}

// B: 0 one minus A, 1 memory alpha, 2 255, 3 zero.
const i32* blender_b_input(u32 selector) {
    RdpGlobals& g = rdp_globals;
    switch (selector) {
        case 0: return &g.blender.one_minus_a;
        case 1: return &g.pixel.memory_color.a;
        case 2: return &g.blender.constant_255;
        default: return &g.blender.constant_zero;
    }
}

void point_blender_set(u32 set, u32 p, u32 a, u32 m, u32 b) {
    BlenderInputTable& t = rdp_globals.blender.inputs;
    const RdpColor* pc = blender_color_input(p, set);
    const RdpColor* mc = blender_color_input(m, set);
    t.p_r[set] = &pc->r;
    t.p_g[set] = &pc->g;
    t.p_b[set] = &pc->b;
    t.a[set] = blender_a_input(a);
    t.m_r[set] = &mc->r;
    t.m_g[set] = &mc->g;
    t.m_b[set] = &mc->b;
    t.b[set] = blender_b_input(b);
}

}  // namespace

void rdp_cmd_no_op(u32, u32, u32, u32) {}
void rdp_cmd_invalid(u32, u32, u32, u32) {}
void rdp_cmd_sync_load(u32, u32, u32, u32) {}
void rdp_cmd_sync_pipe(u32, u32, u32, u32) {}
void rdp_cmd_sync_tile(u32, u32, u32, u32) {}

// Drawing is finished whenever a drawing command returns, so a full sync only raises the DP interrupt.
void rdp_cmd_sync_full(u32, u32, u32, u32) { mi_raise_interrupt(&rdp_globals.device->vr4300, MiInterruptBit::DP); }

void rdp_cmd_set_key_gb(u32 w0, u32 w1, u32, u32) {
    KeyRegisters& key = rdp_globals.regs.key;
    key.width_g = static_cast<i32>((w0 >> 12) & 0xFFF);
    key.width_b = static_cast<i32>(w0 & 0xFFF);
    key.center_g = static_cast<i32>(w1 >> 24);
    key.scale_g = static_cast<i32>((w1 >> 16) & 0xFF);
    key.center_b = static_cast<i32>((w1 >> 8) & 0xFF);
    key.scale_b = static_cast<i32>(w1 & 0xFF);
}

void rdp_cmd_set_key_r(u32, u32 w1, u32, u32) {
    KeyRegisters& key = rdp_globals.regs.key;
    key.width_r = static_cast<i32>((w1 >> 16) & 0xFFF);
    key.center_r = static_cast<i32>((w1 >> 8) & 0xFF);
    key.scale_r = static_cast<i32>(w1 & 0xFF);
}

void rdp_cmd_set_convert(u32 w0, u32 w1, u32, u32) {
    ConvertFactors& k = rdp_globals.regs.convert;
    k.k0 = convert_factor(w0 >> 13);
    k.k1 = convert_factor(w0 >> 4);
    k.k2 = convert_factor(((w0 & 0xF) << 5) | (w1 >> 27));
    k.k3 = convert_factor(w1 >> 18);
    k.k4 = static_cast<i32>((w1 >> 9) & 0x1FF);
    k.k5 = static_cast<i32>(w1 & 0x1FF);
}

void rdp_cmd_set_scissor(u32 w0, u32 w1, u32, u32) {
    ScissorBox& box = rdp_globals.regs.scissor;
    box.xh = static_cast<u16>((w0 >> 12) & 0xFFF);
    box.yh = static_cast<u16>(w0 & 0xFFF);
    box.xl = static_cast<u16>((w1 >> 12) & 0xFFF);
    box.yl = static_cast<u16>(w1 & 0xFFF);
    box.field = static_cast<i32>((w1 >> 25) & 1);
    box.keep_odd = static_cast<i32>((w1 >> 24) & 1);
}

void rdp_cmd_set_prim_depth(u32, u32 w1, u32, u32) {
    PrimitiveDepth& depth = rdp_globals.regs.primitive_depth;
    depth.z = w1 & 0x7FFF0000;
    depth.dz = static_cast<u16>(w1 & 0xFFFF);
}

// Set other modes: stores every field, points the blender's inputs, and has the next primitive re-derive
// its routines.
void rdp_cmd_set_render_mode(u32 w0, u32 w1, u32, u32) {
    RenderMode& mode = rdp_globals.mode;
    for (const RenderModeField& f : kRenderModeFields) {
        const u32 word = f.word == 0 ? w0 : w1;
        mode.*f.field = static_cast<i32>((word >> f.shift) & ((1u << f.width) - 1));
    }
    point_blender_set(0, mode.blend_p_0, mode.blend_a_0, mode.blend_m_0, mode.blend_b_0);
    point_blender_set(1, mode.blend_p_1, mode.blend_a_1, mode.blend_m_1, mode.blend_b_1);
    mode.modes_changed = 1;
}

void rdp_cmd_set_fill_color(u32, u32 w1, u32, u32) { rdp_globals.regs.fill_color = w1; }
void rdp_cmd_set_fog_color(u32, u32 w1, u32, u32) { rdp_globals.regs.fog_color = color_from_word(w1); }
void rdp_cmd_set_blend_color(u32, u32 w1, u32, u32) { rdp_globals.regs.blend_color = color_from_word(w1); }

void rdp_cmd_set_prim_color(u32 w0, u32 w1, u32, u32) {
    RdpStateRegisters& regs = rdp_globals.regs;
    regs.primitive_min_level = static_cast<i32>((w0 >> 8) & 0x1F);
    regs.primitive_lod_fraction = static_cast<i32>(w0 & 0xFF);
    regs.primitive_color = color_from_word(w1);
}

void rdp_cmd_set_env_color(u32, u32 w1, u32, u32) { rdp_globals.regs.env_color = color_from_word(w1); }

void rdp_cmd_set_depth_image(u32, u32 w1, u32, u32) { rdp_globals.regs.depth_image_address = w1 & 0xFFFFFF; }

// Installs the pixel routines of the image's pixel size, so no pixel ever tests the size.
void rdp_cmd_set_color_image(u32 w0, u32 w1, u32, u32) {
    RdpGlobals& g = rdp_globals;
    ColorImage& image = g.regs.color_image;
    image.format = static_cast<i32>((w0 >> 21) & 7);
    image.size = static_cast<i32>((w0 >> 19) & 3);
    image.width = static_cast<i32>(w0 & 0x3FF) + 1;
    image.address = w1 & 0xFFFFFF;
    const PixelAccessColumn& column = PixelAccessTable[image.size];
    g.pixel.pixel_read_1cycle_routine = column.read_1cycle;
    g.pixel.pixel_read_2cycle_routine = column.read_2cycle;
    g.pixel.pixel_write_routine = column.write;
    g.pixel.pixel_fill_routine = column.fill;
}
