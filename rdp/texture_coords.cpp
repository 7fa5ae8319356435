// The texture-coordinate divide: the integer parts of a pixel's S, T and W to s and t as 17-bit values,
// with an overflow code in bits 18..17 that the span renderers turn into a clamp (0x40000: too large or
// W not positive, 0x20000: too small). Without perspective s and t pass through sign-extended.
//
// With perspective, s and t are multiplied by a 15-bit normalised reciprocal of W and shifted back by
// W's exponent; the overflow test looks at the product's bits above what the shift keeps.
#include "rdp/rdp.h"

namespace {

constexpr i32 sext16(i32 v) { return static_cast<i16>(v); }

struct Divided {
    i32 value;
    i32 code;
};

Divided divide_one(i32 v, i32 rcp, u32 shift, u32 mask) {
    const i32 product = sext16(v) * rcp;
    // For shift 14 the product is doubled and its own sign is tested; otherwise the shifted value's.
    const i32 value = shift == 14 ? static_cast<i32>(static_cast<u32>(product) << 1) : product >> (13 - shift);
    const i32 tested = shift == 14 ? product : value;
    const u32 high = static_cast<u32>(product) & mask;
    i32 code = 0;
    if (high != 0 && high != mask) code = (tested & 0x20000000) ? 0x20000 : 0x40000;
    return {value, code};
}

}  // namespace

const TexCoordDivideFn TexCoordDivideTable[2] = {rdp_tex_coord_no_perspective, rdp_tex_coord_perspective_divide};

void rdp_tex_coord_no_perspective(i32 s, i32 t, i32, i32* out_s, i32* out_t) {
    *out_s = rdp_tex_coord_affine(s);
    *out_t = rdp_tex_coord_affine(t);
}

void rdp_tex_coord_perspective_divide(i32 s, i32 t, i32 w, i32* out_s, i32* out_t) {
    const i32 w_carry = sext16(w) <= 0 ? 0x40000 : 0;
    const i32 e = rdp_globals.tables.PerspectiveRecipTable[w & 0x7FFF];
    const u32 shift = static_cast<u32>(e) & 0xF;
    const i32 rcp = e >> 4;
    const u32 mask = (0u - (0x20000000u >> shift)) & 0x3FFFFFFF;
    const Divided ds = divide_one(s, rcp, shift, mask);
    const Divided dt = divide_one(t, rcp, shift, mask);
    *out_s = (ds.value & 0x1FFFF) | ds.code | w_carry;
    *out_t = (dt.value & 0x1FFFF) | dt.code | w_carry;
}
