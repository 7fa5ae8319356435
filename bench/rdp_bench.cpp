// Rasteriser throughput on command lists announced through DP END, as a program sends them.
//
// Fill: lists of 320 x 240 fill rectangles into a 16-bit image, one fill call per pixel. The console
// fills one pixel per co-processor cycle, 62.5 million pixels per second.
// Walker: a 20-line triangle repeated in fill mode under a scissor that excludes its x range, so the
// whole edge walk runs and nothing is drawn; lines are walked quarter lines / 4. The console walks one
// quarter line per co-processor cycle, 15.6 million lines per second.
// Each figure is the median of five runs.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bench.h"
#include "core/bus.h"
#include "core/device.h"

namespace {

constexpr u32 kListAddress = 0x400000;
constexpr u32 kRuns = 5;

Device* bench_machine() {
    Device* device = device_allocate();
    MachineConfig config;
    config.noaudio = true;
    config.novideo = true;
    if (!device || !device_construct(device, config)) return nullptr;
    return device;
}

void write_list(Device* device, const std::vector<u32>& words) {
    for (u32 i = 0; i < words.size(); ++i) store_be32(device->ri.rdram + kListAddress + 4 * i, words[i]);
}

// Announces the list at kListAddress `times` times; returns the seconds taken.
double send_list(Device* device, u32 words, u32 times) {
    auto start = std::chrono::steady_clock::now();
    for (u32 i = 0; i < times; ++i) {
        bus_store_word(device, kDpRegionStart + 4 * DpReg::START, kListAddress);
        bus_store_word(device, kDpRegionStart + 4 * DpReg::END, kListAddress + 4 * words);
    }
    return bench_seconds_since(start);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void setup(Device* device, u32 scissor_xh) {
    const std::vector<u32> words = {
        0x3F10013F,
        0x00100000,  // colour image: 16-bit, 320 wide, at 0x100000
        0x2D000000 | (scissor_xh << 12),
        0x005003C0,  // scissor (xh, 0)-(320.0, 240.0)
        0x2F300000,
        0x00000000,  // fill mode
        0x37000000,
        0x12345678,  // fill colour
    };
    write_list(device, words);
    send_list(device, static_cast<u32>(words.size()), 1);
}

}  // namespace

ORVEX_BENCH(rdp_fill) {
    Device* device = bench_machine();
    if (!device) return;
    setup(device, 0);
    constexpr u32 kRectangles = 64;
    std::vector<u32> list;
    for (u32 i = 0; i < kRectangles; ++i) list.insert(list.end(), {0x364FC3BC, 0x00000000});  // (0,0)-(319.0,239.0)
    write_list(device, list);
    constexpr u32 kTimes = 40;
    std::vector<double> rates;
    for (u32 run = 0; run < kRuns; ++run) {
        const double seconds = send_list(device, static_cast<u32>(list.size()), kTimes);
        rates.push_back(double{kRectangles} * kTimes * 320 * 240 / seconds / 1e6);
    }
    bench_report("rdp: fill-mode 16-bit pixels per second", median(rates), "M/s");
    device_release(device);
}

ORVEX_BENCH(rdp_walker) {
    Device* device = bench_machine();
    if (!device) return;
    setup(device, 200 << 2);  // the triangle spans x 10-20: every quarter line lies left of the scissor
    const u32 triangle[8] = {0x08800078, 0x00500028, 0x00140000, 0xFFFF0000,
                             0x000A0000, 0x00000000, 0x000A0000, 0x00010000};
    constexpr u32 kTriangles = 8000;
    constexpr u32 kQuarterLines = 0x7B - 0x28 + 1;  // y 10.0 to the last quarter line of 30.0
    std::vector<u32> list;
    for (u32 i = 0; i < kTriangles; ++i) list.insert(list.end(), triangle, triangle + 8);
    write_list(device, list);
    constexpr u32 kTimes = 40;
    std::vector<double> rates;
    for (u32 run = 0; run < kRuns; ++run) {
        const double seconds = send_list(device, static_cast<u32>(list.size()), kTimes);
        rates.push_back(double{kTriangles} * kTimes * kQuarterLines / 4 / seconds / 1e6);
    }
    bench_report("rdp: edge walker lines per second", median(rates), "M/s");
    device_release(device);
}

// Textured drawing: 320 x 240 rectangle-shaped triangles with shade, texture and depth (command 0x0F)
// into a 16-bit image, depth compare and update on, every pixel passing. A 32 x 32 RGBA16 texture (mask 5) is sampled
// bilinearly at 1.5 texels per pixel. Pixels written per second.
namespace {

// The 16 words of four attributes in the layout of the shade words: integer halves, then fraction
// halves, two attributes a word; the texture words use the same layout with S, T, W, 0.
std::vector<u32> attribute_words(const i32 (&v)[4], const i32 (&dx)[4], const i32 (&de)[4], const i32 (&dy)[4]) {
    auto integers = [](const i32* a, int c) {
        return (static_cast<u32>(a[c]) & 0xFFFF0000) | (static_cast<u32>(a[c + 1]) >> 16);
    };
    auto fractions = [](const i32* a, int c) {
        return (static_cast<u32>(a[c]) << 16) | (static_cast<u32>(a[c + 1]) & 0xFFFF);
    };
    return {integers(v, 0),   integers(v, 2),   integers(dx, 0),  integers(dx, 2), fractions(v, 0), fractions(v, 2),
            fractions(dx, 0), fractions(dx, 2), integers(de, 0),  integers(de, 2), integers(dy, 0), integers(dy, 2),
            fractions(de, 0), fractions(de, 2), fractions(dy, 0), fractions(dy, 2)};
}

// The screen as one triangle with vertical edges at depth z (18 bits), mip levels `level` + 1 from tile 0.
std::vector<u32> screen_triangle(u32 level, u32 z) {
    std::vector<u32> words = {
        0x0F800000 | (level << 19) | (240 << 2), ((240u << 2) << 16) | 0, 320u << 16, 0, 0, 0, 320u << 16, 0};
    const i32 one = 0x10000;
    const i32 shade[4] = {200 * one, 100 * one, 50 * one, 255 * one};
    const i32 shade_dx[4] = {-one / 2, one / 4, one / 8, 0}, shade_dy[4] = {0, -one / 4, one / 2, 0};
    const std::vector<u32> s = attribute_words(shade, shade_dx, shade_dy, shade_dy);
    const i32 texture[4] = {0, 0, 0x7FFF * one, 0};  // S, T in 10.5 texels; W near 1.0
    const i32 texture_dx[4] = {48 * one, 0, 0, 0}, texture_dy[4] = {0, 48 * one, 0, 0};  // 1.5 texels a pixel
    const std::vector<u32> t = attribute_words(texture, texture_dx, texture_dy, texture_dy);
    words.insert(words.end(), s.begin(), s.end());
    words.insert(words.end(), t.begin(), t.end());
    words.insert(words.end(), {z << 13, 0, 0, 0});  // depth: constant
    return words;
}

// Images, scissor, a mip-mapped RGBA16 texture: level 0, 32 x 32, in tile 0 at TMEM 0; level 1, 16 x 16
// of other texels, in tile 1 at TMEM word 0x100 with coordinates halved (shift 1); then the modes and
// combiner given.
void texture_setup(Device* device, u32 modes_w0, u32 modes_w1, u32 combine_w0, u32 combine_w1) {
    for (u32 i = 0; i < 32 * 32; ++i) store_be16(device->ri.rdram + 0x300000 + 2 * i, static_cast<u16>(i * 0x9E37 + 1));
    for (u32 i = 0; i < 16 * 16; ++i) store_be16(device->ri.rdram + 0x300800 + 2 * i, static_cast<u16>(i * 0x7F4B + 3));
    const std::vector<u32> words = {
        0x3F10013F,
        0x00100000,  // colour image: 16-bit, 320 wide, at 0x100000
        0x3E000000,
        0x00200000,  // depth image at 0x200000
        0x2D000000,
        0x005003C0,  // scissor (0, 0)-(320.0, 240.0)
        0x3D10001F,
        0x00300000,  // texture image: 16-bit, 32 wide
        0x35101000,
        0x00014050,  // tile 0: RGBA16, line 8, masks 5
        0x34000000,
        0x0007C07C,  // load tile 0: 32 x 32
        0x3D10000F,
        0x00300800,  // texture image: 16-bit, 16 wide
        0x35100900,
        0x01010441,  // tile 1: RGBA16, line 4, TMEM word 0x100, masks 4, shifts 1
        0x34000000,
        0x0103C03C,  // load tile 1: 16 x 16
        0x32000000,
        0x0103C03C,  // tile 1 size
        0x32000000,
        0x0007C07C,  // tile 0 size
        0x2F000000 | modes_w0,
        modes_w1,  // other modes
        combine_w0,
        combine_w1,  // combine
    };
    write_list(device, words);
    send_list(device, static_cast<u32>(words.size()), 1);
}

// Draws the screen 40 times per run after `texture_setup`, each time nearer than the last, so that every
// pixel passes the depth test; pixels per second.
void bench_textured(const char* name, u32 level, u32 modes_w0, u32 modes_w1, u32 combine_w0, u32 combine_w1) {
    Device* device = bench_machine();
    if (!device) return;
    texture_setup(device, modes_w0, modes_w1, combine_w0, combine_w1);
    constexpr u32 kTimes = 40;
    std::vector<u32> list;
    for (u32 i = 0; i < kTimes; ++i) {
        const std::vector<u32> triangle = screen_triangle(level, 0x38000 - 0x200 * i);
        list.insert(list.end(), triangle.begin(), triangle.end());
    }
    write_list(device, list);
    std::vector<double> rates;
    for (u32 run = 0; run < kRuns; ++run) {
        std::memset(device->ri.rdram + 0x200000, 0xFF, 320 * 240 * 2);
        const double seconds = send_list(device, static_cast<u32>(list.size()), 1);
        rates.push_back(double{kTimes} * 320 * 240 / seconds / 1e6);
    }
    bench_report(name, median(rates), "M/s");
    device_release(device);
}

}  // namespace

// Two-cycle: cycle 0 (texel 1 - texel 0) x LOD fraction + texel 0, cycle 1 combined x shade; two tiles
// by the level of detail, bilinear in both cycles; depth compare and update.
ORVEX_BENCH(rdp_two_cycle_textured) {
    bench_textured("rdp: two-cycle bilinear LOD pixels per second", 1, 0x112CF0, 0x30, 0x3C26A004, 0x181093FF);
}

// One-cycle shaded z: screen-sized shaded triangles with depth compare and update into a 16-bit image,
// each in front of the one before so that every pixel passes and is written, with RGB dither (matrix
// 0). The console's one-cycle peak is one pixel per co-processor cycle, 62.5 million pixels per second.
// The antialiased variant draws them as antialiased opaque surfaces: alpha from coverage, image read,
// blending by memory alpha where the coverage allows. The two-cycle variant draws the same through both
// combiner and both blender cycles.
namespace {

// A shaded z-buffered triangle (0x0D) over (0, 0), (640, 0), (0, 480): the scissor leaves the whole
// 320 x 240 screen. Red runs with x, green with y, blue is 128; depth starts at `z` and rises to the
// right and down.
std::vector<u32> shaded_screen_triangle(u32 z) {
    std::vector<u32> words = {0x0D800000 | (480 << 2),           (480u << 2) << 16, 640u << 16, 0, 0, 0, 640u << 16,
                              static_cast<u32>(-0x10000 * 4 / 3)};  // the minor edge: -4/3 pixel a line
    const i32 one = 0x10000;
    const i32 shade[4] = {0, 0, 128 * one, 255 * one};
    const i32 shade_dx[4] = {one * 3 / 4, 0, 0, 0}, shade_dy[4] = {0, one, 0, 0};
    const std::vector<u32> s = attribute_words(shade, shade_dx, shade_dy, shade_dy);
    words.insert(words.end(), s.begin(), s.end());
    words.insert(words.end(), {z, 0x00040000, 0x00040000, 0x00040000});  // Z, DzDx, DzDe, DzDy
    return words;
}

// The shade colour and alpha, added alone: in one-cycle mode by cycle 1; in two-cycle mode by cycle 0,
// which cycle 1 passes on as the combined colour.
constexpr u32 kShadeAloneCombine[2][2] = {{0x3C8FFF1F, 0x88FFFF3C}, {0x3C8FFF1F, 0x88FE7838}};

// `image_w0`: the first word of set colour image (16 or 32 bits, 320 wide); `cycle_type` 0 or 1;
// `modes_w1`: the low word of set other modes, with z compare and update.
void bench_shade_z(const std::string& what, u32 image_w0, u32 cycle_type, u32 modes_w1) {
    Device* device = bench_machine();
    if (!device) return;
    const std::vector<u32> setup_words = {
        image_w0,
        0x00100000,  // colour image at 0x100000
        0x3E000000,
        0x00200000,  // depth image at 0x200000
        0x2D000000,
        0x005003C0,  // scissor (0, 0)-(320.0, 240.0)
        0x2F000030 | (cycle_type << 20),
        modes_w1,  // RGB dither matrix 0, alpha dither off
        kShadeAloneCombine[cycle_type][0],
        kShadeAloneCombine[cycle_type][1],
    };
    write_list(device, setup_words);
    send_list(device, static_cast<u32>(setup_words.size()), 1);

    // Each triangle 0x200 depth units in front of the one before; two-cycle mode draws a fifth as many,
    // as long as a one-cycle list.
    const u32 triangles = cycle_type ? 40 : 200;
    std::vector<u32> list;
    for (u32 i = 0; i < triangles; ++i) {
        const std::vector<u32> t = shaded_screen_triangle(0x70000000 - i * 0x00400000);
        list.insert(list.end(), t.begin(), t.end());
    }
    write_list(device, list);
    u8* depth = device->ri.rdram + 0x200000;
    constexpr u32 kDepthBytes = 320 * 240 * 2;
    std::vector<double> rates;
    for (u32 run = 0; run < kRuns; ++run) {
        std::memset(depth, 0xFF, kDepthBytes);
        const double seconds = send_list(device, static_cast<u32>(list.size()), 1);
        rates.push_back(static_cast<double>(triangles) * 320 * 240 / seconds / 1e6);
    }
    // Every pixel of the last triangle passed when drawing it alone over a cleared depth image leaves
    // the same depth.
    const std::vector<u8> drawn(depth, depth + kDepthBytes);
    std::memset(depth, 0xFF, kDepthBytes);
    const u32 words = static_cast<u32>(list.size() / triangles);
    write_list(device, std::vector<u32>(list.end() - words, list.end()));
    send_list(device, words, 1);
    const bool all_passed = std::memcmp(drawn.data(), depth, kDepthBytes) == 0;
    const std::string name = std::string("rdp: ") + (cycle_type ? "two" : "one") + "-cycle " + what +
                             (all_passed ? " pixels per second" : " (NOT ALL PASSED)");
    bench_report(name.c_str(), median(rates), "M/s");
    device_release(device);
}

}  // namespace

ORVEX_BENCH(rdp_one_cycle_shade_z) { bench_shade_z("shaded z", 0x3F10013F, 0, 0x00000030); }
ORVEX_BENCH(rdp_one_cycle_shade_z_32bit) { bench_shade_z("shaded z 32-bit", 0x3F18013F, 0, 0x00000030); }
// The two-cycle pipeline untextured: its frame, both combiner and both blender cycles.
ORVEX_BENCH(rdp_two_cycle_shade_z) { bench_shade_z("shaded z", 0x3F10013F, 1, 0x00000030); }

// Blender set 0 pixel x pixel alpha + memory x memory alpha; alpha from coverage, image read,
// antialiasing.
ORVEX_BENCH(rdp_one_cycle_antialiased_z) { bench_shade_z("antialiased shaded z", 0x3F10013F, 0, 0x00442078); }

// One-cycle: texel 0 x shade, bilinear, no depth.
ORVEX_BENCH(rdp_one_cycle_textured) {
    bench_textured("rdp: one-cycle bilinear pixels per second", 0, 0x002CF0, 0x00, 0x3C121824, 0x8833FFFF);
}
