// A cartridge booted headless on the open boot ROM, or an assembled program run from the boot ROM and
// RDRAM, and run for a number of VI fields with the machine's own units of work, single-threaded or in
// two-thread mode: the shared part of the machine benchmarks.
#pragma once

#include <string>
#include <vector>

#include "core/device.h"
#include "core/types.h"

constexpr u64 kVr4300CyclesPerField = 1562502;  // 1041668 RCP cycles at 3 : 2

std::vector<u8> bench_read_file(const std::string& path);

// The machine with the open boot ROM and `cart`, without window or sound; null (with a line printed)
// when the boot ROM is missing or construction fails. The images must outlive the machine.
struct BenchBoot {
    std::vector<u8> boot_rom;
    std::vector<u8> cart;
    MappedFile boot_rom_file{};
    Device* device = nullptr;

    explicit BenchBoot(std::vector<u8> cartridge);
    ~BenchBoot();
    BenchBoot(const BenchBoot&) = delete;
    BenchBoot& operator=(const BenchBoot&) = delete;
};

// The machine whose boot ROM holds the assembled program `boot` and whose RDRAM holds the assembled
// program `rdram` (none when null) from address 0, without window or sound; null (with a line printed)
// when a program is missing or construction fails.
struct BenchProgram {
    std::vector<u8> rom;
    MappedFile rom_file{};
    Device* device = nullptr;

    BenchProgram(const char* boot, const char* rdram);
    ~BenchProgram();
    BenchProgram(const BenchProgram&) = delete;
    BenchProgram& operator=(const BenchProgram&) = delete;
};

struct BenchSeconds {
    double wall;
    double thread;  // processor time of the running thread
};

// Runs the machine until `fields` VI field events have done their work. The thread time is that of the
// calling thread, the RCP thread in two-thread mode.
BenchSeconds bench_run_fields(Device* device, u32 fields, bool two_threads = false);
