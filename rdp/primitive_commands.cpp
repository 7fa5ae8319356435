// The drawing commands. Each builds one primitive record in the layout of the shaded, textured,
// z-buffered triangle and hands it to the edge walker. The triangle commands copy the parts they carry
// (edges, then shade, texture and depth as their number says) and zero the rest; the rectangles become
// triangles with vertical edges.
#include "rdp/rdp.h"

namespace {

constexpr RdpGlobals& g = rdp_globals;

constexpr u32 kEdgeWords = 8, kShadeWords = 16, kTextureWords = 16, kDepthWords = 4;
constexpr u32 kShadeAt = 8, kTextureAt = 24, kDepthAt = 40;

// The command's words in the order edge, shade, texture, depth; the read index still points at its first.
template <bool kShade, bool kTexture, bool kDepth>
void draw_triangle() {
    const u32* words = g.fetch.buffer.words + g.fetch.buffer.command_read_index;
    RdpPrimitive p{};
    u32 from = 0;
    auto copy = [&](u32 to, u32 count) {
        for (u32 i = 0; i < count; ++i) p.words[to + i] = words[from + i];
        from += count;
    };
    copy(0, kEdgeWords);
    if constexpr (kShade) copy(kShadeAt, kShadeWords);
    if constexpr (kTexture) copy(kTextureAt, kTextureWords);
    if constexpr (kDepth) copy(kDepthAt, kDepthWords);
    rdp_rasterize_primitive(&p);
}

// The edges of a rectangle from its 10.2 corners. In copy and fill modes the last line is covered whole.
RdpPrimitive rectangle(u32 command, u32 tile, u32 xl, u32 yl, u32 xh, u32 yh) {
    if (g.mode.cycle_type >= 2) yl |= 3;
    RdpPrimitive p{};
    p.words[0] = (command << 24) | 0x800000 | (tile << 16) | yl;  // left major
    p.words[1] = (yl << 16) | yh;                                 // YM = YL
    p.words[2] = xl << 14;                                        // 10.2 to s.16
    p.words[4] = xh << 14;
    p.words[6] = xl << 14;
    return p;
}

// A 5.10 step per pixel as an s.16 value, split into its integer and fraction halves.
u32 step_integer(u32 step) { return static_cast<u32>(static_cast<i32>(static_cast<i16>(step)) >> 5) & 0xFFFF; }
u32 step_fraction(u32 step) { return (step & 0x1F) << 11; }

void texture_rectangle(u32 w0, u32 w1, u32 command, bool flip) {
    const u32* words = g.fetch.buffer.words + g.fetch.buffer.command_read_index;
    const u32 st = words[2], steps = words[3];
    RdpPrimitive p = rectangle(command, (w1 >> 24) & 7, (w0 >> 12) & 0xFFF, w0 & 0xFFF, (w1 >> 12) & 0xFFF, w1 & 0xFFF);
    p.words[24] = st;  // S and T integers, fractions 0
    const u32 ds = steps >> 16, dt = steps & 0xFFFF;
    if (!flip) {
        p.words[26] = step_integer(ds) << 16;  // DsDx
        p.words[30] = step_fraction(ds) << 16;
        p.words[32] = step_integer(dt);  // DtDe
        p.words[36] = step_fraction(dt);
        p.words[34] = step_integer(dt);  // DtDy
        p.words[38] = step_fraction(dt);
    } else {                             // s advances down the rectangle, t across it
        p.words[26] = step_integer(dt);  // DtDx
        p.words[30] = step_fraction(dt);
        p.words[32] = step_integer(ds) << 16;  // DsDe
        p.words[36] = step_fraction(ds) << 16;
        p.words[34] = step_integer(ds) << 16;  // DsDy
        p.words[38] = step_fraction(ds) << 16;
    }
    rdp_rasterize_primitive(&p);
}

}  // namespace

void rdp_cmd_triangle(u32, u32, u32, u32) { draw_triangle<false, false, false>(); }
void rdp_cmd_triangle_z(u32, u32, u32, u32) { draw_triangle<false, false, true>(); }
void rdp_cmd_triangle_texture(u32, u32, u32, u32) { draw_triangle<false, true, false>(); }
void rdp_cmd_triangle_texture_z(u32, u32, u32, u32) { draw_triangle<false, true, true>(); }
void rdp_cmd_triangle_shade(u32, u32, u32, u32) { draw_triangle<true, false, false>(); }
void rdp_cmd_triangle_shade_z(u32, u32, u32, u32) { draw_triangle<true, false, true>(); }
void rdp_cmd_triangle_shade_texture(u32, u32, u32, u32) { draw_triangle<true, true, false>(); }
void rdp_cmd_triangle_shade_texture_z(u32, u32, u32, u32) { draw_triangle<true, true, true>(); }

void rdp_cmd_texture_rectangle(u32 w0, u32 w1, u32 command, u32) { texture_rectangle(w0, w1, command, false); }
void rdp_cmd_texture_rectangle_flip(u32 w0, u32 w1, u32 command, u32) { texture_rectangle(w0, w1, command, true); }

void rdp_cmd_fill_rectangle(u32 w0, u32 w1, u32 command, u32) {
    const RdpPrimitive p = rectangle(command, 0, (w0 >> 12) & 0xFFF, w0 & 0xFFF, (w1 >> 12) & 0xFFF, w1 & 0xFFF);
    rdp_rasterize_primitive(&p);
}
