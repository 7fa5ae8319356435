/*
 * Builds a machine without sound or picture from images read off disk, then times it for a set
 * number of fields. The constructors read the images, hand pointers to them to the device through
 * a MachineConfig and leave the device null on failure, which callers check before a run.
 * bench_run_fields sets a per-thread count that the field event lowers, and the event ends the run
 * with an exception when the count reaches zero.
 */
#include "boot_run.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "bench.h"
#include "core/mapped_file.h"
#include "core/run_loop.h"
#include "core/two_thread.h"

namespace {

// The machine's own units of work; the run ends after the field event has done its work
// `fields_left` times.
struct CountedFields : MachineComponents {
    static inline thread_local u32 fields_left = 0;  // the field event's thread: the caller's in both modes
    static void vi_event(Device* d) {
        // Read first, because vi_field_event works on the same state. The count then falls before
        // it is tested: a start of 3 throws at the third field end, while a start of 0 would wrap
        // and run on.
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
    // Points into boot_rom without a copy, and the config points at this member in turn, so the
    // vector must not be resized while the device lives.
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
    // The destructor's body runs before the members are destroyed, so the images still exist
    // during the release.
    if (device) device_release(device);
}

BenchProgram::BenchProgram(const char* boot, const char* rdram) {
    rom = bench_read_file(std::string(ORVEX_PROGRAM_DIR) + "/" + boot + ".bin");
    const std::vector<u8> code =
        rdram ? bench_read_file(std::string(ORVEX_PROGRAM_DIR) + "/" + rdram + ".bin") : std::vector<u8>{};
    if (rom.empty() || (rdram && code.empty())) {
        std::printf("the programs %s and %s are missing from %s\n", boot, rdram ? rdram : "-", ORVEX_PROGRAM_DIR);
        return;
    }
    // Padded or cut to 1984 bytes before data() is taken, since a resize may move the storage.
    rom.resize(0x7C0, 0);
    rom_file = MappedFile{rom.data(), rom.size(), nullptr, -1};
    MachineConfig config;
    config.noaudio = true;
    config.novideo = true;
    config.pif_rom = &rom_file;
    device = device_allocate();
    if (device && !device_construct(device, config)) {
        device_release(device);
        device = nullptr;
    }
    if (device) std::copy(code.begin(), code.end(), device->ri.rdram);
}

BenchProgram::~BenchProgram() {
    if (device) device_release(device);
}

BenchSeconds bench_run_fields(Device* device, u32 fields, bool two_threads) {
    CountedFields::fields_left = fields;
    HostFpState host;
    // The clocks start after the switch to emulation mode and stop before the restore, so neither
    // is timed.
    machine_fp_state_save(&host);
    machine_fp_set_emulation_mode();
    const auto start = std::chrono::steady_clock::now();
    const double thread_start = bench_thread_seconds();
    if (two_threads)
        machine_run_two_threads_with<CountedFields>(device);
    else
        machine_run_single_thread_with<CountedFields>(device);
    const BenchSeconds seconds{bench_seconds_since(start), bench_thread_seconds() - thread_start};
    machine_fp_state_restore(&host);
    return seconds;
}
