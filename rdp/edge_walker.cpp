// The edge walker: the one entry to drawing. For every primitive it re-derives the mode-dependent
// routines when the modes changed, decodes the edges and attributes, writes the per-primitive steps, walks
// the three edges down the primitive in quarter lines (clamping x to the scissor) filling one span line
// per screen line, and hands the lines to the renderer of the cycle type.
//
// H is the major edge (YH to YL, from XH), M the first minor edge (YH to YM, from XM) and L the second
// (YM to YL, from XL). Attributes step along the major edge once per line ("De" steps); the value of a
// line is taken at its sampling quarter line, moved back to the pixel grid by the x step.
//
// Positions and attributes wrap as the hardware's adders do: they are kept in u32 and read as i32 only
// for compares and arithmetic shifts.
#include <bit>

#include "rdp/rdp.h"

namespace {

constexpr RdpGlobals& g = rdp_globals;

// A two's-complement field of `bits` bits in the low bits of `v`.
constexpr i32 sign_extend(u32 v, int bits) { return static_cast<i32>(v << (32 - bits)) >> (32 - bits); }
constexpr i32 sar(u32 v, int n) { return static_cast<i32>(v) >> n; }

// An attribute whose integer and fraction parts lie in the high or low halves of two words.
constexpr u32 join_high(u32 integer, u32 fraction) { return (integer & 0xFFFF0000) | (fraction >> 16); }
constexpr u32 join_low(u32 integer, u32 fraction) { return (integer << 16) | (fraction & 0xFFFF); }

// The attributes in span-line order.
enum Attribute { R, G, B, A, S, T, W, Z, kAttributes };

struct Attributes {
    u32 start[kAttributes];
    u32 dx[kAttributes];
    u32 de[kAttributes];
    u32 dy[kAttributes];
};

Attributes decode_attributes(const u32* w) {
    Attributes a;
    // Shade: words 8-23 (values, x steps, then the integers of the e and y steps, then the fractions).
    a.start[R] = join_high(w[8], w[12]);
    a.start[G] = join_low(w[8], w[12]);
    a.start[B] = join_high(w[9], w[13]);
    a.start[A] = join_low(w[9], w[13]);
    a.dx[R] = join_high(w[10], w[14]);
    a.dx[G] = join_low(w[10], w[14]);
    a.dx[B] = join_high(w[11], w[15]);
    a.dx[A] = join_low(w[11], w[15]);
    a.de[R] = join_high(w[16], w[20]);
    a.de[G] = join_low(w[16], w[20]);
    a.de[B] = join_high(w[17], w[21]);
    a.de[A] = join_low(w[17], w[21]);
    a.dy[R] = join_high(w[18], w[22]);
    a.dy[G] = join_low(w[18], w[22]);
    a.dy[B] = join_high(w[19], w[23]);
    a.dy[A] = join_low(w[19], w[23]);
    // Texture: words 24-39, the same pattern with W in the high half of every second word.
    a.start[S] = join_high(w[24], w[28]);
    a.start[T] = join_low(w[24], w[28]);
    a.start[W] = join_high(w[25], w[29]);
    a.dx[S] = join_high(w[26], w[30]);
    a.dx[T] = join_low(w[26], w[30]);
    a.dx[W] = join_high(w[27], w[31]);
    a.de[S] = join_high(w[32], w[36]);
    a.de[T] = join_low(w[32], w[36]);
    a.de[W] = join_high(w[33], w[37]);
    a.dy[S] = join_high(w[34], w[38]);
    a.dy[T] = join_low(w[34], w[38]);
    a.dy[W] = join_high(w[35], w[39]);
    // Depth: whole words.
    a.start[Z] = w[40];
    a.dx[Z] = w[41];
    a.de[Z] = w[42];
    a.dy[Z] = w[43];
    return a;
}

// Bits 26..14 of a step as a 13-bit two's-complement value.
constexpr i32 coarse(u32 step) { return sign_extend(step >> 14, 13); }

// The depth slope as a power of two, from the upper halves of DzDx and DzDy.
i32 depth_slope_per_pixel(u32 dz_dx, u32 dz_dy) {
    auto magnitude = [](u32 upper) { return (upper & 0x8000) ? ~upper & 0x7FFF : upper; };
    const u32 sum = magnitude(dz_dy >> 16) + magnitude(dz_dx >> 16);
    if (sum & 0xC000) return 0x8000;
    if (sum == 0) return 1;
    if (sum == 1) return 3;
    return static_cast<i32>(std::bit_floor(sum) * 2);
}

void write_span_steps(const Attributes& a) {
    SpanSteps& s = g.walker.steps;
    s.dr_dx = static_cast<i32>(a.dx[R] & ~0x1Fu);
    s.dg_dx = static_cast<i32>(a.dx[G] & ~0x1Fu);
    s.db_dx = static_cast<i32>(a.dx[B] & ~0x1Fu);
    s.da_dx = static_cast<i32>(a.dx[A] & ~0x1Fu);
    s.ds_dx = static_cast<i32>(a.dx[S] & ~0x1Fu);
    s.dt_dx = static_cast<i32>(a.dx[T] & ~0x1Fu);
    s.dw_dx = static_cast<i32>(a.dx[W] & ~0x1Fu);
    s.dz_dx = static_cast<i32>(a.dx[Z]);
    s.dr_dx_coarse = coarse(a.dx[R]);
    s.dg_dx_coarse = coarse(a.dx[G]);
    s.db_dx_coarse = coarse(a.dx[B]);
    s.da_dx_coarse = coarse(a.dx[A]);
    s.dz_dx_coarse = sar(a.dx[Z], 10);
    s.dr_dy_coarse = coarse(a.dy[R]);
    s.dg_dy_coarse = coarse(a.dy[G]);
    s.db_dy_coarse = coarse(a.dy[B]);
    s.da_dy_coarse = coarse(a.dy[A]);
    s.dz_dy_coarse = sar(a.dy[Z], 10);
    s.ds_dy = static_cast<i32>(a.dy[S] & ~0x7FFFu);
    s.dt_dy = static_cast<i32>(a.dy[T] & ~0x7FFFu);
    s.dw_dy = static_cast<i32>(a.dy[W] & ~0x7FFFu);
    s.dz_per_pixel = depth_slope_per_pixel(a.dx[Z], a.dy[Z]);
}

// An edge's x clamped to the scissor, in 1/8 pixel (13 bits, one sticky bit for any fraction below).
struct EdgeClamp {
    i32 x_min, x_max;
    bool all_under, all_over;

    i32 clamp(u32 x) {
        const i32 sticky = (x & 0x3FFE) != 0;
        const i32 eighths = sar(x, 13);
        i32 xs;
        if (((eighths & 0x1FFE) | sticky) < x_min || (x & 0x8000000)) {
            xs = x_min;
        } else {
            xs = (eighths & 0x3FFE) | sticky;
            all_under = false;
        }
        if ((xs & 0x2000) || (xs & 0x1FFF) >= x_max) {
            xs = x_max;
        } else {
            all_over = false;
        }
        return xs;
    }
};

// Where two edges cross: their x at quarter-pixel precision, offset to compare unsigned.
constexpr u32 crossing_key(u32 x) { return (x ^ 0x8000000) & 0xFFFC000; }

void hand_off(i32 first_line, i32 last_line, i32 tile, i32 left_major) {
    switch (g.mode.cycle_type) {
        case 0: g.walker.span_renderer_1cycle(first_line, last_line, tile, left_major); break;
        case 1: g.walker.span_renderer_2cycle(first_line, last_line, tile, left_major); break;
        case 2: rdp_draw_copy_mode(first_line, last_line, tile, left_major); break;
        default: rdp_draw_fill_mode(first_line, last_line, left_major); break;
    }
}

}  // namespace

void rdp_rasterize_primitive(const RdpPrimitive* primitive) {
    if (g.mode.modes_changed) rdp_mode_change();
    const u32* w = primitive->words;

    // Decoding.
    g.walker.primitive_max_level = static_cast<i32>((w[0] >> 19) & 7);
    const i32 tile = static_cast<i32>((w[0] >> 16) & 7);
    const i32 left_major = static_cast<i32>((w[0] >> 23) & 1);
    const i32 yl = sign_extend(w[0], 14);
    const i32 ym = sign_extend(w[1] >> 16, 14);
    const i32 yh = sign_extend(w[1], 14);
    const Attributes attributes = decode_attributes(w);

    // Step set-up.
    write_span_steps(attributes);
    u32 major_x = static_cast<u32>(sign_extend(w[4], 28)) & ~1u;
    u32 major_inc = static_cast<u32>(sign_extend(w[5], 30) >> 2) & ~1u;
    u32 minor_x = static_cast<u32>(sign_extend(w[6], 28)) & ~1u;
    u32 minor_inc = static_cast<u32>(sign_extend(w[7], 30) >> 2) & ~1u;
    const u32 low_x = static_cast<u32>(sign_extend(w[2], 28)) & ~1u;
    const u32 low_inc = static_cast<u32>(sign_extend(w[3], 30) >> 2) & ~1u;

    // With the major edge leaning away from the minor side, a line is sampled at its last quarter line,
    // and its attributes are moved back by 3/4 of a line's difference between the e and y steps.
    const bool three_quarters = (w[5] >> 31) == static_cast<u32>(left_major);
    const u32 sampling_quarter = three_quarters ? 3 : 0;
    const bool copy_mode = g.mode.cycle_type == 2;
    u32 value[kAttributes], diff[kAttributes], half_dx[kAttributes];
    for (int i = 0; i < kAttributes; ++i) {
        value[i] = attributes.start[i];
        u32 d = (attributes.de[i] & ~0x1FFu) - (attributes.dy[i] & ~0x1FFu);
        d -= static_cast<u32>(sar(d, 2));
        diff[i] = three_quarters ? d : 0;
        half_dx[i] = copy_mode ? 0 : static_cast<u32>(sar(attributes.dx[i], 8)) & ~1u;
    }

    // The y range, within the scissor. A bottom beyond the scissor walks one line more (never valid);
    // otherwise the line below the primitive is marked not valid for the renderers' look-ahead.
    const ScissorBox& box = g.regs.scissor;
    i32 y_bottom;
    if (yl < 0) {
        y_bottom = yl;
    } else if (yl & 0x1000) {
        y_bottom = box.yl;
    } else {
        y_bottom = (yl & 0xFFF) < box.yl ? yl : box.yl;
    }
    i32 y_far = y_bottom | 3;
    if ((yl >> 2) > (y_far >> 2)) {
        y_far += 4;
    } else if ((y_bottom >> 2) >= 0 && (y_bottom >> 2) <= 1022) {
        g.span_table.lines[(y_bottom >> 2) + 1].valid = 0;
    }
    i32 y_top;
    if (yh < 0) {
        y_top = box.yh;
    } else if (yh & 0x1000) {
        y_top = yh;
    } else {
        y_top = yh >= box.yh ? yh : box.yh;
    }
    const i32 y_close = y_top & ~3;
    const i32 y_start = yh & ~3;

    // The walk.
    EdgeClamp edges{box.xh * 2, box.xl * 2, true, true};
    const i32 field = box.field, keep_odd = box.keep_odd;
    i32 minor_bound = 0, major_bound = 0;
    bool all_invalid = true;
    for (i32 k = y_start; k <= y_far; ++k) {
        if (k == ym) {
            minor_x = low_x;
            minor_inc = low_inc;
        }
        const u32 q = static_cast<u32>(k) & 3;
        if (k >= y_close) {
            SpanLine& line = g.span_table.lines[k >> 2];
            bool invalid = k < y_top || k >= y_bottom;
            if (q == 0) {
                minor_bound = left_major ? 0 : 0xFFF;
                major_bound = left_major ? 0xFFF : 0;
                edges.all_over = edges.all_under = true;
                all_invalid = true;
            }
            const i32 major_xs = edges.clamp(major_x);
            const i32 minor_xs = edges.clamp(minor_x);
            line.major_x[q] = major_xs & 0x1FFF;
            line.minor_x[q] = minor_xs & 0x1FFF;
            const u32 c_major = crossing_key(major_x), c_minor = crossing_key(minor_x);
            invalid = invalid || (left_major ? c_minor < c_major : c_major < c_minor);
            all_invalid = all_invalid && invalid;
            line.invalid[q] = invalid;
            if (!invalid) {
                const i32 minor_px = (minor_xs >> 3) & 0xFFF, major_px = (major_xs >> 3) & 0xFFF;
                if (left_major) {
                    minor_bound = minor_px > minor_bound ? minor_px : minor_bound;
                    major_bound = major_px < major_bound ? major_px : major_bound;
                } else {
                    minor_bound = minor_px < minor_bound ? minor_px : minor_bound;
                    major_bound = major_px > major_bound ? major_px : major_bound;
                }
            }
            if (q == sampling_quarter) {
                line.unscissored_x = sar(major_x, 16);
                const u32 xfrac = (major_x >> 8) & 0xFF;
                u32 at[kAttributes];
                for (int i = 0; i < kAttributes; ++i)
                    at[i] = ((value[i] & ~0x1FFu) + diff[i] - xfrac * half_dx[i]) & ~0x3FFu;
                line.r = static_cast<i32>(at[R]);
                line.g = static_cast<i32>(at[G]);
                line.b = static_cast<i32>(at[B]);
                line.a = static_cast<i32>(at[A]);
                line.s = static_cast<i32>(at[S]);
                line.t = static_cast<i32>(at[T]);
                line.w = static_cast<i32>(at[W]);
                line.z = static_cast<i32>(at[Z]);
            }
            if (q == 3) {
                line.lx = minor_bound;
                line.rx = major_bound;
                line.valid =
                    !(all_invalid || edges.all_under || edges.all_over) && (field == 0 || ((k >> 2) & 1) == keep_odd);
            }
        }
        if (q == 3)
            for (int i = 0; i < kAttributes; ++i) value[i] += attributes.de[i];
        major_x += major_inc;
        minor_x += minor_inc;
    }

    hand_off(y_top >> 2, y_bottom >> 2, tile, left_major);
}
