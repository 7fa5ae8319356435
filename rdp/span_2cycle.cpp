// The two-cycle span renderers, the four instances of the two-cycle pipeline (rdp/span_2cycle.h) the
// mode change chooses from by what the combiner reads: two texels carried over from the previous pixel's
// look-ahead, two texels, one texel, or no texture work (rdp/span_texture.h).
#include "rdp/span_2cycle.h"

#include "rdp/span_texture.h"

void rdp_draw_spans_2cycle_next_texel(i32 first_line, i32 last_line, i32 tile, i32 left_major) {
    rdp_draw_spans_chosen<TwoCyclePipeline, TwoCycleTexture<TwoCycleTexels::NextTexel>>(first_line, last_line, tile,
                                                                                        left_major);
}
void rdp_draw_spans_2cycle_two_texels(i32 first_line, i32 last_line, i32 tile, i32 left_major) {
    rdp_draw_spans_chosen<TwoCyclePipeline, TwoCycleTexture<TwoCycleTexels::TwoTexels>>(first_line, last_line, tile,
                                                                                        left_major);
}
void rdp_draw_spans_2cycle_one_texel(i32 first_line, i32 last_line, i32 tile, i32 left_major) {
    rdp_draw_spans_chosen<TwoCyclePipeline, TwoCycleTexture<TwoCycleTexels::OneTexel>>(first_line, last_line, tile,
                                                                                       left_major);
}
void rdp_draw_spans_2cycle_untextured(i32 first_line, i32 last_line, i32 tile, i32 left_major) {
    rdp_draw_spans_chosen<TwoCyclePipeline, SpanNoTexture>(first_line, last_line, tile, left_major);
}
