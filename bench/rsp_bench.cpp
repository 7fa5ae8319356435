// RSP steps per second on the vector-heavy microcode loop of rsp_loops.h. The console's RSP runs 62.5
// million steps per second. The scalar loop of the same kind gives the step's own cost.
#include "bench.h"
#include "core/device.h"
#include "rsp_loops.h"

namespace {

Device* bench_machine_with(const u32* program, u32 words) {
    Device* device = device_allocate();
    MachineConfig config;
    config.noaudio = true;
    config.novideo = true;
    if (!device || !device_construct(device, config)) return nullptr;
    bench_rsp_start(device, program, words);
    return device;
}

void bench_steps(const char* name, const u32* program, u32 words) {
    Device* device = bench_machine_with(program, words);
    if (!device) return;
    RspDevice* rsp = &device->rsp;
    constexpr u64 kSteps = 100'000'000;
    auto start = std::chrono::steady_clock::now();
    for (u64 i = 0; i < kSteps; ++i) rsp_step(rsp);
    const double seconds = bench_seconds_since(start);
    bench_report(name, kSteps / seconds / 1e6, "M/s");
    device_release(device);
}

}  // namespace

ORVEX_BENCH(rsp_scalar_loop) {
    bench_steps("rsp: steps per second (scalar loop)", bench_rsp::kScalarLoop,
                sizeof bench_rsp::kScalarLoop / sizeof bench_rsp::kScalarLoop[0]);
}

ORVEX_BENCH(rsp_vector_loop) {
    bench_steps("rsp: steps per second (vector loop)", bench_rsp::kVectorLoop,
                sizeof bench_rsp::kVectorLoop / sizeof bench_rsp::kVectorLoop[0]);
}
