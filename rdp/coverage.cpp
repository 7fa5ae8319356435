// Coverage: the 8-sample mask of every pixel of a line, two samples on each of its four quarter lines.
//
// Bits 7-4 hold quarter lines 0 and 1, bits 3-0 quarter lines 2 and 3; within each 4-bit group bit 3
// stands for the left quarter of the pixel and bit 0 for the right one. Even quarter lines sample the
// pixel at quarters 0 and 2 (group mask 0xA), odd ones at quarters 1 and 3 (0x5). The builder starts
// from a fully covered span and, per quarter line, clears what lies outside its two edges and sets the
// samples of the edge pixels that lie inside.
#include "rdp/rdp.h"

namespace {

constexpr RdpGlobals& g = rdp_globals;

// Samples of a pixel at quarters k(e) and above (a left edge) or below k(e) (a right edge), for an edge
// at e eighths of a pixel.
constexpr u32 edge_quarter(i32 e) { return static_cast<u32>(((e & 7) + 1) >> 1); }
constexpr u32 left_samples(i32 e, u32 group) { return (0xFu >> edge_quarter(e)) & group; }
constexpr u32 right_samples(i32 e, u32 group) { return (0xF0u >> edge_quarter(e)) & group; }

// Clears `bits` in the bytes from..to (none when to < from). Positions are pixels of one line, 0-1023.
void clear_run(u8* buffer, i32 from, i32 to, u32 bits) {
    const u8 keep = static_cast<u8>(~bits);
    for (i32 x = from & 0x3FF; x <= (to & 0x3FF); ++x) buffer[x] &= keep;
}

}  // namespace

// For a left-major primitive the span runs from rx (the major edge, on the left) to lx; otherwise from
// lx (the minor edge, on the left) to rx. The clearing runs may reach past the span up to an edge's
// pixel; those bytes are not read for this line.
void rdp_build_line_coverage(const SpanLine& line, i32 left_major) {
    u8* buffer = g.coverage.CoverageBuffer;
    const i32 left = (left_major ? line.rx : line.lx) & 0x3FF;
    const i32 right = (left_major ? line.lx : line.rx) & 0x3FF;
    const i32* left_edge = left_major ? line.major_x : line.minor_x;
    const i32* right_edge = left_major ? line.minor_x : line.major_x;
    for (i32 x = left; x <= right; ++x) buffer[x] = 0xFF;
    for (u32 q = 0; q < 4; ++q) {
        const u32 group = 0xAu >> (q & 1);
        const u32 shift = q < 2 ? 4 : 0;
        const u32 line_mask = group << shift;
        if (line.invalid[q]) {
            clear_run(buffer, left, right, line_mask);
            continue;
        }
        const i32 a = left_edge[q], b = right_edge[q];
        const i32 a_pixel = (a >> 3) & 0x3FF, b_pixel = (b >> 3) & 0x3FF;
        clear_run(buffer, left, a_pixel, line_mask);
        clear_run(buffer, b_pixel, right, line_mask);
        if (a_pixel < b_pixel) {
            buffer[a_pixel] |= static_cast<u8>(left_samples(a, group) << shift);
            buffer[b_pixel] |= static_cast<u8>(right_samples(b, group) << shift);
        } else if (a_pixel == b_pixel) {
            buffer[a_pixel] |= static_cast<u8>((left_samples(a, group) & right_samples(b, group)) << shift);
        }
    }
}
