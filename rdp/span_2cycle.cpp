// The two-cycle span renderers: the one-cycle pipeline with two combiner and two blender cycles per
// pixel. The four differ only in the texture work the combiner asks for.
// Todo: the pipeline; until it exists two-cycle primitives draw nothing.
#include "rdp/rdp.h"

void rdp_draw_spans_2cycle_next_texel(i32, i32, i32, i32) {}
void rdp_draw_spans_2cycle_two_texels(i32, i32, i32, i32) {}
void rdp_draw_spans_2cycle_one_texel(i32, i32, i32, i32) {}
void rdp_draw_spans_2cycle_untextured(i32, i32, i32, i32) {}
