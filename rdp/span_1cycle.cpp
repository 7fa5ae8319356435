// The one-cycle span renderers: every valid line of a primitive, pixel by pixel through the one-cycle
// pipeline. The three differ only in the texture work the combiner asks for.
// Todo: the pipeline; until it exists one-cycle primitives draw nothing.
#include "rdp/rdp.h"

void rdp_draw_spans_1cycle_next_texel(i32, i32, i32, i32) {}
void rdp_draw_spans_1cycle_one_texel(i32, i32, i32, i32) {}
void rdp_draw_spans_1cycle_untextured(i32, i32, i32, i32) {}
