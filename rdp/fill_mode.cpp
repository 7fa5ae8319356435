// Fill mode: the fill value written into every covered pixel of each valid line, from the major-edge
// bound to the minor-edge bound, through the fill writer of the colour image's pixel size.
//
// Fill mode cannot read the image or the depth buffer. A 4-bit image, image read or depth compare, and
// depth update without them stop the rasteriser for good: the first two before the line draws, the
// last after the first line with pixels.
#include "rdp/rdp.h"

namespace {

constexpr RdpGlobals& g = rdp_globals;

void stop_fill() {
    g.copy_fill.rdp_status_words[3] = 1;
    g.fetch.rdp_stop_flag = 1;
}

}  // namespace

void rdp_draw_fill_mode(i32 first_line, i32 last_line, i32 left_major) {
    if (g.regs.color_image.size == 0) {
        g.fetch.rdp_stop_flag = 1;
        return;
    }
    const RenderMode& mode = g.mode;
    const bool reads = mode.image_read_enable || mode.z_compare_enable;
    const bool depth_update_alone = mode.z_update_enable && !reads && !mode.z_source_primitive;
    const PixelFillFn fill = g.pixel.pixel_fill_routine;  // only set colour image changes it
    const u32 width = static_cast<u32>(g.regs.color_image.width);
    const u32 step = left_major ? 1 : ~0u;
    for (i32 j = first_line; j <= last_line; ++j) {
        const SpanLine& line = g.span_table.lines[j];
        if (!line.valid) continue;
        const i32 count = left_major ? line.lx - line.rx : line.rx - line.lx;
        if (count < 0) continue;
        if (reads) return stop_fill();
        u32 pixel = width * static_cast<u32>(j) + static_cast<u32>(line.rx);
        for (i32 i = 0; i <= count; ++i, pixel += step) fill(pixel);
        if (depth_update_alone) return stop_fill();
    }
}
