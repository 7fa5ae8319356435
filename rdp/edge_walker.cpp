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
#include <algorithm>
#include <bit>
#include <cstring>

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

// A line's four quarter lines side by side: GCC vector types, whose arithmetic, shifts and compares act
// on each lane as on a scalar (a compare gives -1 or 0 per lane). Every instruction-set level computes
// the same lanes.
using Lanes = i32 __attribute__((vector_size(16)));
using ULanes = u32 __attribute__((vector_size(16)));

constexpr Lanes splat(i32 v) { return Lanes{v, v, v, v}; }
// The same bits read as signed lanes, for arithmetic shifts and signed compares.
constexpr Lanes as_signed(ULanes v) { return (Lanes)v; }
// An edge's position at a line's four quarter lines, relative to the first: 0 to 3 steps.
constexpr ULanes quarter_steps(u32 inc) { return ULanes{0, inc, 2 * inc, 3 * inc}; }

i32 lanes_min(Lanes v) { return std::min(std::min(v[0], v[1]), std::min(v[2], v[3])); }
i32 lanes_max(Lanes v) { return std::max(std::max(v[0], v[1]), std::max(v[2], v[3])); }
bool all_lanes(Lanes mask) { return (mask[0] & mask[1] & mask[2] & mask[3]) != 0; }

// An edge's x clamped to the scissor, in 1/8 pixel: 13 bits and one sticky bit for any fraction below.
// An x left of the scissor (or negative) is under, one at or right of its right edge over.
struct ClampedEdge {
    Lanes xs, under, over;
};

ClampedEdge clamp_to_scissor(ULanes x, Lanes x_min, Lanes x_max) {
    const Lanes sticky = ((x & 0x3FFE) != 0) & 1;
    const Lanes eighths = as_signed(x) >> 13;
    const Lanes under = ((((eighths & 0x1FFE) | sticky) < x_min) | ((x & 0x8000000) != 0));
    Lanes xs = under ? x_min : (eighths & 0x3FFE) | sticky;
    const Lanes over = ((xs & 0x2000) != 0) | ((xs & 0x1FFF) >= x_max);
    xs = over ? x_max : xs;
    return {xs, under, over};
}

// Where two edges cross: their x at quarter-pixel precision, offset so that the order is the unsigned one
// (28 bits, so also the signed one).
Lanes crossing_key(ULanes x) { return as_signed((x ^ 0x8000000) & 0xFFFC000); }

// The walk's running values: both edges, the L edge that the minor side takes over at YM, and the
// attributes stepping down the major edge.
struct Walk {
    u32 major_x, major_inc, minor_x, minor_inc;
    u32 low_x, low_inc;
    i32 ym;
    ULanes major_steps, minor_steps, low_steps;  // 0-3 steps of each edge, for a line's quarter lines
    u32 value[kAttributes], de[kAttributes], diff[kAttributes], half_dx[kAttributes];
};

// What bounds every line: the y range in quarter lines, the scissor's x range in 1/8 pixel, the
// interlace field and the quarter line at which attributes are sampled.
struct WalkLimits {
    i32 y_top, y_bottom, x_min, x_max, field, keep_odd;
    u32 sampling_quarter;
};

// Steps over the quarter lines [from, to), whole lines above the first one processed, at once.
void skip_quarter_lines(Walk& w, i32 from, i32 to) {
    if (to <= from) return;
    const u32 quarters = static_cast<u32>(to - from);
    w.major_x += w.major_inc * quarters;
    if (w.ym >= from && w.ym < to) {
        w.minor_x = w.low_x + w.low_inc * static_cast<u32>(to - w.ym);
        w.minor_inc = w.low_inc;
        w.minor_steps = w.low_steps;
    } else {
        w.minor_x += w.minor_inc * quarters;
    }
    for (int i = 0; i < kAttributes; ++i) w.value[i] += w.de[i] * (quarters / 4);
}

// The line's attributes at the sampling quarter line, where the major edge lies at `major_x`.
void sample_attributes(SpanLine& line, const Walk& w, u32 major_x) {
    line.unscissored_x = sar(major_x, 16);
    const u32 xfrac = (major_x >> 8) & 0xFF;
    u32 at[kAttributes];
    for (int i = 0; i < kAttributes; ++i) at[i] = ((w.value[i] & ~0x1FFu) + w.diff[i] - xfrac * w.half_dx[i]) & ~0x3FFu;
    line.r = static_cast<i32>(at[R]);
    line.g = static_cast<i32>(at[G]);
    line.b = static_cast<i32>(at[B]);
    line.a = static_cast<i32>(at[A]);
    line.s = static_cast<i32>(at[S]);
    line.t = static_cast<i32>(at[T]);
    line.w = static_cast<i32>(at[W]);
    line.z = static_cast<i32>(at[Z]);
}

// One screen line. The edges' positions at its four quarter lines are formed at once (the minor side
// taking over the L edge at YM) and clamped and compared side by side. The span runs from the major edge's
// innermost position to the minor edge's outermost over the quarter lines that are valid.
template <bool kLeftMajor>
void walk_line(Walk& w, const WalkLimits& limits, i32 j) {
    SpanLine& line = g.span_table.lines[j];
    const ULanes major_x = w.major_x + w.major_steps;
    w.major_x += 4 * w.major_inc;
    ULanes minor_x = w.minor_x + w.minor_steps;
    const i32 to_ym = w.ym - j * 4;
    if (to_ym >= 0 && to_ym < 4) {
        // From YM on, the L edge: at quarter line YM + n it lies at XL + n steps.
        const ULanes low_x = (w.low_x - static_cast<u32>(to_ym) * w.low_inc) + w.low_steps;
        minor_x = Lanes{0, 1, 2, 3} >= to_ym ? low_x : minor_x;
        w.minor_x = low_x[3] + w.low_inc;
        w.minor_inc = w.low_inc;
        w.minor_steps = w.low_steps;
    } else {
        w.minor_x += 4 * w.minor_inc;
    }

    const Lanes x_min = splat(limits.x_min), x_max = splat(limits.x_max);
    const ClampedEdge major = clamp_to_scissor(major_x, x_min, x_max);
    const ClampedEdge minor = clamp_to_scissor(minor_x, x_min, x_max);
    const Lanes k = splat(j * 4) + Lanes{0, 1, 2, 3};
    const Lanes crossed =
        kLeftMajor ? crossing_key(minor_x) < crossing_key(major_x) : crossing_key(major_x) < crossing_key(minor_x);
    const Lanes invalid = (k < splat(limits.y_top)) | (k >= splat(limits.y_bottom)) | crossed;
    const Lanes invalid_flags = invalid & 1, major_stored = major.xs & 0x1FFF, minor_stored = minor.xs & 0x1FFF;
    std::memcpy(line.invalid, &invalid_flags, sizeof line.invalid);
    std::memcpy(line.major_x, &major_stored, sizeof line.major_x);
    std::memcpy(line.minor_x, &minor_stored, sizeof line.minor_x);

    const Lanes major_px = (major.xs >> 3) & 0xFFF, minor_px = (minor.xs >> 3) & 0xFFF;
    if (kLeftMajor) {
        line.lx = lanes_max(invalid ? splat(0) : minor_px);
        line.rx = lanes_min(invalid ? splat(0xFFF) : major_px);
    } else {
        line.lx = lanes_min(invalid ? splat(0xFFF) : minor_px);
        line.rx = lanes_max(invalid ? splat(0) : major_px);
    }
    const bool nothing =
        all_lanes(invalid) || all_lanes(major.under & minor.under) || all_lanes(major.over & minor.over);
    line.valid = !nothing && (limits.field == 0 || (j & 1) == limits.keep_odd);
    sample_attributes(line, w, major_x[limits.sampling_quarter]);
    for (int i = 0; i < kAttributes; ++i) w.value[i] += w.de[i];
}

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
    const u32* words = primitive->words;

    // Decoding.
    g.walker.primitive_max_level = static_cast<i32>((words[0] >> 19) & 7);
    const i32 tile = static_cast<i32>((words[0] >> 16) & 7);
    const i32 left_major = static_cast<i32>((words[0] >> 23) & 1);
    const i32 yl = sign_extend(words[0], 14);
    const i32 ym = sign_extend(words[1] >> 16, 14);
    const i32 yh = sign_extend(words[1], 14);
    const Attributes attributes = decode_attributes(words);

    // Step set-up.
    write_span_steps(attributes);
    Walk w;
    w.major_x = static_cast<u32>(sign_extend(words[4], 28)) & ~1u;
    w.major_inc = static_cast<u32>(sign_extend(words[5], 30) >> 2) & ~1u;
    w.minor_x = static_cast<u32>(sign_extend(words[6], 28)) & ~1u;
    w.minor_inc = static_cast<u32>(sign_extend(words[7], 30) >> 2) & ~1u;
    w.low_x = static_cast<u32>(sign_extend(words[2], 28)) & ~1u;
    w.low_inc = static_cast<u32>(sign_extend(words[3], 30) >> 2) & ~1u;
    w.ym = ym;
    w.major_steps = quarter_steps(w.major_inc);
    w.minor_steps = quarter_steps(w.minor_inc);
    w.low_steps = quarter_steps(w.low_inc);

    // With the major edge leaning away from the minor side, a line is sampled at its last quarter line,
    // and its attributes are moved back by 3/4 of a line's difference between the e and y steps.
    const bool three_quarters = (words[5] >> 31) == static_cast<u32>(left_major);
    const bool copy_mode = g.mode.cycle_type == 2;
    for (int i = 0; i < kAttributes; ++i) {
        w.value[i] = attributes.start[i];
        w.de[i] = attributes.de[i];
        u32 d = (attributes.de[i] & ~0x1FFu) - (attributes.dy[i] & ~0x1FFu);
        d -= static_cast<u32>(sar(d, 2));
        w.diff[i] = three_quarters ? d : 0;
        w.half_dx[i] = copy_mode ? 0 : static_cast<u32>(sar(attributes.dx[i], 8)) & ~1u;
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

    // The walk, from YH's line to the last: lines above the first one processed only step.
    const WalkLimits limits{y_top, y_bottom, box.xh * 2, box.xl * 2, box.field, box.keep_odd, three_quarters ? 3u : 0u};
    if (y_far >= y_close) {
        skip_quarter_lines(w, y_start, y_close);
        for (i32 j = y_close >> 2; j <= (y_far >> 2); ++j) {
            if (left_major) {
                walk_line<true>(w, limits, j);
            } else {
                walk_line<false>(w, limits, j);
            }
        }
    }

    hand_off(y_top >> 2, y_bottom >> 2, tile, left_major);
}
