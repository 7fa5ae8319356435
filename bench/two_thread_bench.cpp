// Two-thread mode against the single-thread loop, in fields per second of the whole machine and their
// ratio: (a) a CPU-bound program (the cached integer loop) with the RSP halted, where the mode can gain
// nothing and its meetings must cost little; (b) the same program while the RSP runs the vector
// microcode loop, where the RSP's work moves to a second core. Then the meetings per second of empty
// batches, the cost of a meeting alone. The mode is meant to gain on (b): at least 1.25 there, and at
// least 0.9 on (a). With one core there is nothing to gain and no bar.
#include <sched.h>

#include <algorithm>
#include <vector>

#include "bench.h"
#include "boot_run.h"
#include "core/two_thread.h"
#include "rsp_loops.h"

namespace {

constexpr u32 kFields = 10;
constexpr int kRounds = 5;  // single- and two-threaded runs interleaved; the medians are printed

double fields_per_second(bool with_rsp, bool two_threads) {
    BenchProgram program("support/programs/boot_to_rdram", "vr4300/programs/bench_integer_loop");
    if (!program.device) return 0;
    if (with_rsp) bench_rsp_start(program.device, bench_rsp::kVectorLoop, sizeof bench_rsp::kVectorLoop / sizeof(u32));
    bench_run_fields(program.device, 1, two_threads);  // warm up: reset, caches
    return kFields / bench_run_fields(program.device, kFields, two_threads).wall;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void compare(const char* name, bool with_rsp, double bar) {
    std::vector<double> one, two, ratio;
    for (int round = 0; round < kRounds; ++round) {
        one.push_back(fields_per_second(with_rsp, false));
        two.push_back(fields_per_second(with_rsp, true));
        ratio.push_back(one.back() > 0 ? two.back() / one.back() : 0);
    }
    std::printf("%s, medians of %d interleaved runs\n", name, kRounds);
    bench_report("  single-thread", median(one), "fields/s");
    bench_report("  two-thread", median(two), "fields/s");
    bench_report("  ratio, two / single", median(ratio), "");
    if (bar > 0) bench_report("  bar for the ratio", bar, "");
}

// Nothing but the loops' own counting and the meetings.
struct EmptyBatches {
    static inline u64 ticks = 0, limit = 0;
    static void vr4300_cycle(Device*) {}
    static void ai_event(Device*) {}
    static void pi_event(Device*) {}
    static bool rsp_halted(Device*) { return true; }
    static void rsp_step(Device*) {}
    static void vi_event(Device*) {
        if (++ticks == limit) throw RunLoopQuit{};
    }
};

}  // namespace

ORVEX_BENCH(two_thread) {
    cpu_set_t allowed;  // the cores this process may run on (taskset), not the machine's
    const int cores = sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 1;
    std::printf("two-thread mode, %d core%s\n", cores, cores == 1 ? "" : "s");
    const bool bars = cores >= 2;
    compare("(a) cached integer loop, RSP halted", false, bars ? 0.9 : 0);
    compare("(b) cached integer loop, RSP vector loop", true, bars ? 1.25 : 0);

    BenchProgram program("support/programs/boot_to_rdram", nullptr);
    if (!program.device) return;
    constexpr u64 kBatches = 20000;
    EmptyBatches::ticks = 0;
    EmptyBatches::limit = kBatches * kBatchRcpCycles + 1;
    const auto start = std::chrono::steady_clock::now();
    machine_run_two_threads_with<EmptyBatches>(program.device);
    bench_report("meetings per second, empty batches", kBatches / bench_seconds_since(start), "/s");
}
