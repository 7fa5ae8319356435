// The benchmark cartridge (bench/cart) headless on the open boot ROM, single-threaded: VI fields per
// second, VR4300 cycles per second, the ratio to the console's 60 fields per second, and the program's
// checksum after its last round, beside the one the same C source computes on the host.
#include <cstdio>
#include <cstdlib>

#include "bench.h"
#include "bench/cart/record.h"
#include "boot_run.h"

namespace {

constexpr u32 kBenchFields = 600;
constexpr double kConsoleFieldsPerSecond = 60.0;

}  // namespace

ORVEX_BENCH(cpu_cartridge) {
    std::vector<u8> cart = bench_read_file(ORVEX_BENCH_CART);
    if (cart.empty()) {
        std::printf("cpu_cartridge: skipped (the benchmark cartridge was not built: no MIPS C compiler)\n");
        return;
    }
    BenchBoot boot(std::move(cart));
    if (!boot.device) return;
    // ORVEX_BENCH_FIELDS shortens the run, e.g. for counting instructions under a simulator.
    const char* wanted = std::getenv("ORVEX_BENCH_FIELDS");
    const u32 fields = wanted && std::atoi(wanted) > 0 ? static_cast<u32>(std::atoi(wanted)) : kBenchFields;
    const BenchSeconds time = bench_run_fields(boot.device, fields);
    const double seconds = time.wall;
    const double fields_per_second = fields / seconds;
    bench_report("cpu cartridge: VI fields per second", fields_per_second, "/s");
    bench_report("  per second of processor time", fields / time.thread, "/s");
    bench_report("cpu cartridge: VR4300 cycles per second", fields * kVr4300CyclesPerField / seconds / 1e6, "M/s");
    bench_report("cpu cartridge: ratio to the console's 60 fields/s", fields_per_second / kConsoleFieldsPerSecond, "x");
    const WorkloadRecord record = workload_record_of(boot.device);
    if (record.rounds == 0) {
        std::printf("cpu cartridge: no round done in %u fields\n", fields);
        return;
    }
    const u32 host = workload_checksum_after(record.rounds);
    const u32 checksum = record.checksum(record.rounds);
    std::printf("cpu cartridge: checksum after round %u 0x%08X at field %u, host 0x%08X: %s\n", record.rounds, checksum,
                record.fields(record.rounds), host, checksum == host ? "equal" : "DIFFERENT");
}
