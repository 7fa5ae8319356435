// Rasteriser throughput on command lists announced through DP END, as a program sends them.
//
// Fill: lists of 320 x 240 fill rectangles into a 16-bit image, one fill call per pixel. The console
// fills one pixel per co-processor cycle, 62.5 million pixels per second.
// Walker: a 20-line triangle repeated in fill mode under a scissor that excludes its x range, so the
// whole edge walk runs and nothing is drawn; lines are walked quarter lines / 4. The console walks one
// quarter line per co-processor cycle, 15.6 million lines per second.
// Each figure is the median of five runs.
#include <algorithm>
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
