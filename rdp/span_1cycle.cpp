// The one-cycle span renderers, the three instances of `rdp_draw_spans_1cycle` (rdp/span_1cycle.h) the
// mode change chooses from by what the combiner reads: texel 0 and the next pixel's texel 1, texel 0
// alone, or no texture work (rdp/span_texture.h).
#include "rdp/span_1cycle.h"

#include "rdp/span_texture.h"

void rdp_draw_spans_1cycle_next_texel(i32 first_line, i32 last_line, i32 tile, i32 left_major) {
    rdp_draw_spans_1cycle<OneCycleTexture<OneCycleTexels::NextTexel>>(first_line, last_line, tile, left_major);
}

void rdp_draw_spans_1cycle_one_texel(i32 first_line, i32 last_line, i32 tile, i32 left_major) {
    rdp_draw_spans_1cycle<OneCycleTexture<OneCycleTexels::Texel0>>(first_line, last_line, tile, left_major);
}

void rdp_draw_spans_1cycle_untextured(i32 first_line, i32 last_line, i32 tile, i32 left_major) {
    rdp_draw_spans_1cycle<SpanNoTexture>(first_line, last_line, tile, left_major);
}
