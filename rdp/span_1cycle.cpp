// The one-cycle span renderers, the three instances of `rdp_draw_spans_1cycle` (rdp/span_1cycle.h) the
// mode change chooses from by what the combiner reads.
// Todo: the texel fetch of the two textured renderers; until it exists they draw as the untextured one,
// leaving `texel0`, `texel1` and `lod_fraction` as they are.
#include "rdp/span_1cycle.h"

void rdp_draw_spans_1cycle_next_texel(i32 first_line, i32 last_line, i32 tile, i32 left_major) {
    rdp_draw_spans_1cycle<SpanNoTexture>(first_line, last_line, tile, left_major);
}

void rdp_draw_spans_1cycle_one_texel(i32 first_line, i32 last_line, i32 tile, i32 left_major) {
    rdp_draw_spans_1cycle<SpanNoTexture>(first_line, last_line, tile, left_major);
}

void rdp_draw_spans_1cycle_untextured(i32 first_line, i32 last_line, i32 tile, i32 left_major) {
    rdp_draw_spans_1cycle<SpanNoTexture>(first_line, last_line, tile, left_major);
}
