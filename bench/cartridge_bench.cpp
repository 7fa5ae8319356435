// The emulated rate while a conformance cartridge runs headless on the open boot ROM, single-threaded:
// VI fields per second and VR4300 cycles per second. The cartridge folder comes from ORVEX_TESTROMS.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench.h"
#include "core/device.h"
#include "core/mapped_file.h"
#include "core/run_loop.h"

namespace {

constexpr u32 kBenchFields = 300;
constexpr u64 kVr4300CyclesPerField = 1562502;  // 1041668 RCP cycles at 3 : 2

// The machine's own units of work; the run ends after the field event has run `fields_left` times.
struct CountedFields : MachineComponents {
    static inline u32 fields_left = 0;
    static void vi_event(Device* d) {
        const bool field_ends = d->vi.field_countdown == 0;
        vi_field_event(&d->vi);
        if (field_ends && --fields_left == 0) throw RunLoopQuit{};
    }
};

std::vector<u8> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

ORVEX_BENCH(cartridge_headless) {
    const char* folder = std::getenv("ORVEX_TESTROMS");
    std::vector<u8> boot = read_file(std::string(ORVEX_PROGRAM_DIR) + "/boot/bootrom.bin");
    std::vector<u8> cart = folder ? read_file(std::string(folder) + "/CPUADDU.z64") : std::vector<u8>{};
    if (boot.empty() || cart.empty()) {
        std::printf("cartridge_headless: skipped (set ORVEX_TESTROMS to the conformance cartridges)\n");
        return;
    }
    MappedFile pif{boot.data(), boot.size(), nullptr, -1};
    MachineConfig config;
    config.pif_rom = &pif;
    config.cart_rom = cart.data();
    config.cart_size = cart.size();
    config.noaudio = true;
    config.novideo = true;
    Device* device = device_allocate();
    if (!device || !device_construct(device, config)) {
        device_release(device);
        return;
    }
    CountedFields::fields_left = kBenchFields;
    HostFpState host;
    machine_fp_state_save(&host);
    machine_fp_set_emulation_mode();
    const auto start = std::chrono::steady_clock::now();
    machine_run_single_thread_with<CountedFields>(device);
    const double seconds = bench_seconds_since(start);
    machine_fp_state_restore(&host);
    bench_report("CPUADDU headless: VI fields per second", kBenchFields / seconds, "/s");
    bench_report("CPUADDU headless: VR4300 cycles per second", kBenchFields * kVr4300CyclesPerField / seconds / 1e6,
                 "M/s");
    device_release(device);
}
