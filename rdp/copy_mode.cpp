// Copy mode: texels from texture memory straight into the colour image, four per step.
// Todo: the copy; until it exists copy-mode primitives draw nothing.
#include "rdp/rdp.h"

void rdp_draw_copy_mode(i32, i32, i32, i32) {}
