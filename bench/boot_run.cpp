#include "boot_run.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "bench.h"
#include "core/mapped_file.h"
#include "core/run_loop.h"

namespace {

// The machine's own units of work; the run ends after the field event has done its work
// `fields_left` times.
struct CountedFields : MachineComponents {
    static inline u32 fields_left = 0;
    static void vi_event(Device* d) {
        const bool field_ends = d->vi.field_countdown == 0;
        vi_field_event(&d->vi);
        if (field_ends && --fields_left == 0) throw RunLoopQuit{};
    }
};

}  // namespace

std::vector<u8> bench_read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

BenchBoot::BenchBoot(std::vector<u8> cartridge)
    : boot_rom(bench_read_file(std::string(ORVEX_PROGRAM_DIR) + "/boot/bootrom.bin")), cart(std::move(cartridge)) {
    if (boot_rom.empty()) {
        std::printf("the open boot ROM is missing from %s\n", ORVEX_PROGRAM_DIR);
        return;
    }
    boot_rom_file = MappedFile{boot_rom.data(), boot_rom.size(), nullptr, -1};
    MachineConfig config;
    config.pif_rom = &boot_rom_file;
    config.cart_rom = cart.data();
    config.cart_size = cart.size();
    config.noaudio = true;
    config.novideo = true;
    device = device_allocate();
    if (device && !device_construct(device, config)) {
        device_release(device);
        device = nullptr;
    }
}

BenchBoot::~BenchBoot() {
    if (device) device_release(device);
}

BenchSeconds bench_run_fields(Device* device, u32 fields) {
    CountedFields::fields_left = fields;
    HostFpState host;
    machine_fp_state_save(&host);
    machine_fp_set_emulation_mode();
    const auto start = std::chrono::steady_clock::now();
    const double thread_start = bench_thread_seconds();
    machine_run_single_thread_with<CountedFields>(device);
    const BenchSeconds seconds{bench_seconds_since(start), bench_thread_seconds() - thread_start};
    machine_fp_state_restore(&host);
    return seconds;
}
