// Texture coordinates: the divide of S and T by W (or none) ahead of texel sampling.
// Todo: both divides; until they exist every coordinate comes out 0.
#include "rdp/rdp.h"

const TexCoordDivideFn TexCoordDivideTable[2] = {rdp_tex_coord_no_perspective, rdp_tex_coord_perspective_divide};

void rdp_tex_coord_no_perspective(i32, i32, i32, i32* out_s, i32* out_t) {
    *out_s = 0;
    *out_t = 0;
}

void rdp_tex_coord_perspective_divide(i32, i32, i32, i32* out_s, i32* out_t) {
    *out_s = 0;
    *out_t = 0;
}
