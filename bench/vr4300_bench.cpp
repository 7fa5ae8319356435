// The VR4300 in the run loop's 3 : 2 schedule with empty co-processor components: emulated processor
// cycles per second on a cached integer loop and on code fetched uncached from the boot ROM. The
// console's processor runs 93.75 million cycles per second.
#include <stdlib.h>

#include "bench.h"
#include "boot_run.h"
#include "core/device.h"
#include "core/run_loop.h"
#include "vr4300/pipeline.h"

namespace {

// The processor as the production loop drives it, the RCP side empty; the RCP cycle count ends the run.
template <bool kInline>
struct ProcessorOnly {
    static inline u64 rcp_cycles = 0;
    static inline u64 limit = 0;
    // Kept in line as the machine's own units keep it (MachineComponents).
    [[gnu::always_inline]] static void vr4300_cycle(Device* d) {
        if (kInline)
            ::vr4300_cycle(&d->vr4300);
        else
            vr4300_advance_cycle(&d->vr4300);
    }
    static bool rsp_halted(Device*) { return true; }
    static void rsp_step(Device*) {}
    static void ai_event(Device*) {}
    static void pi_event(Device*) {}
    static void vi_event(Device*) {
        if (++rcp_cycles == limit) throw RunLoopQuit{};
    }
};

// Boots a machine whose boot ROM holds `boot` and whose RDRAM holds `rdram` from address 0.
template <bool kInline>
void run_case(const char* name, const char* boot, const char* rdram) {
    BenchProgram program(boot, rdram);
    Device* device = program.device;
    if (!device) return;
    using C = ProcessorOnly<kInline>;
    C::rcp_cycles = 0;
    C::limit = 2000;  // warm up: reset, caches
    machine_run_single_thread_with<C>(device);
    C::rcp_cycles = 0;
    // ORVEX_BENCH_RCP_CYCLES shortens the run, e.g. for counting instructions under a simulator.
    const char* cycles = getenv("ORVEX_BENCH_RCP_CYCLES");
    C::limit = cycles && atoll(cycles) > 0 ? static_cast<u64>(atoll(cycles)) : 100'000'000;
    auto start = std::chrono::steady_clock::now();
    double cpu_start = bench_thread_seconds();
    machine_run_single_thread_with<C>(device);
    double seconds = bench_seconds_since(start);
    double cpu_seconds = bench_thread_seconds() - cpu_start;
    bench_report(name, C::rcp_cycles * 1.5 / seconds / 1e6, "M cycles/s");
    bench_report("  per second of processor time", C::rcp_cycles * 1.5 / cpu_seconds / 1e6, "M cycles/s");
}

}  // namespace

ORVEX_BENCH(vr4300_cached_loop) {
    run_case<true>("vr4300: cached integer loop", "support/programs/boot_to_rdram",
                   "vr4300/programs/bench_integer_loop");
    run_case<false>("vr4300: same, out-of-line vr4300_advance_cycle", "support/programs/boot_to_rdram",
                    "vr4300/programs/bench_integer_loop");
}

ORVEX_BENCH(vr4300_uncached_boot) {
    run_case<true>("vr4300: uncached boot-ROM loop", "vr4300/programs/bench_boot_loop", nullptr);
}
