// A cartridge booted headless on the open boot ROM and run single-threaded for a number of VI fields,
// with the machine's own units of work: the shared part of the cartridge benchmarks.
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

struct BenchSeconds {
    double wall;
    double thread;  // processor time of the running thread
};

// Runs the machine until `fields` VI field events have done their work.
BenchSeconds bench_run_fields(Device* device, u32 fields);
