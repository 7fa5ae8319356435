// The run loop's own overhead: the 3 : 2 schedule with components that do nothing but count, so the
// figure is the cost of the loop, the RCP cycle and the three countdowns.
#include <memory>

#include "bench.h"
#include "core/device.h"
#include "core/run_loop.h"

namespace {

struct CountingComponents {
    static inline u64 vr4300_cycles = 0;
    static inline u64 rcp_cycles = 0;
    static inline u64 limit = 0;
    static void vr4300_cycle(Device*) { ++vr4300_cycles; }
    static bool rsp_halted(Device* d) { return ::rsp_halted(&d->rsp); }
    static void rsp_step(Device*) {}
    static void ai_event(Device* d) { ai_buffer_done_event(&d->ai); }
    static void pi_event(Device* d) { pi_dma_event(&d->pi); }
    static void vi_event(Device* d) {
        if (++rcp_cycles == limit) throw RunLoopQuit{};
        vi_field_event(&d->vi);
    }
};

}  // namespace

ORVEX_BENCH(run_loop_raw) {
    Device* device = device_allocate();
    MachineConfig config;
    config.noaudio = true;
    config.novideo = true;
    if (!device || !device_construct(device, config)) return;
    CountingComponents::limit = 200'000'000;
    auto start = std::chrono::steady_clock::now();
    machine_run_single_thread_with<CountingComponents>(device);
    double seconds = bench_seconds_since(start);
    bench_report("run loop: RCP cycles per second", CountingComponents::rcp_cycles / seconds / 1e6, "M/s");
    bench_report("run loop: VR4300 cycles per second", CountingComponents::vr4300_cycles / seconds / 1e6, "M/s");
    device_release(device);
}
