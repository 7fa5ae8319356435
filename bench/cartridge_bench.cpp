// The emulated rate while a conformance cartridge runs headless on the open boot ROM, single-threaded:
// VI fields per second and VR4300 cycles per second. The cartridge folder comes from ORVEX_TESTROMS.
#include <cstdlib>
#include <string>

#include "bench.h"
#include "boot_run.h"

namespace {

constexpr u32 kBenchFields = 300;

}  // namespace

ORVEX_BENCH(cartridge_headless) {
    const char* folder = std::getenv("ORVEX_TESTROMS");
    std::vector<u8> cart = folder ? bench_read_file(std::string(folder) + "/CPUADDU.z64") : std::vector<u8>{};
    if (cart.empty()) {
        std::printf("cartridge_headless: skipped (set ORVEX_TESTROMS to the conformance cartridges)\n");
        return;
    }
    BenchBoot boot(std::move(cart));
    if (!boot.device) return;
    const double seconds = bench_run_fields(boot.device, kBenchFields).wall;
    bench_report("CPUADDU headless: VI fields per second", kBenchFields / seconds, "/s");
    bench_report("CPUADDU headless: VR4300 cycles per second", kBenchFields * kVr4300CyclesPerField / seconds / 1e6,
                 "M/s");
}
