// Test helpers: a constructed machine without window or sound, driven through the bus, and the
// assembled test programs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/bus.h"
#include "core/device.h"

struct DeviceDeleter {
    void operator()(Device* device) const { device_release(device); }
};
using DevicePtr = std::unique_ptr<Device, DeviceDeleter>;

// Allocates and constructs a machine. The config defaults to no video and no audio.
MachineConfig headless_config();
DevicePtr make_device(const MachineConfig& config = headless_config());
// `base` with video on, presented to `window` (which the caller keeps alive).
MachineConfig windowed_config(HostWindow* window, MachineConfig base = headless_config());

// The word the bus reads at `address`; 0xDEADBEEF shows a load that left the word unwritten.
u32 bus_load(Device* device, u32 address);
// True while any of the MI interrupt lines in `bits` (MiInterruptBit) is raised.
bool mi_interrupt_raised(const Device* device, u32 bits);

// A constructed machine that a test reads and writes through the bus, as the processor would.
struct BusMachine {
    DevicePtr device;
    Device* d = nullptr;

    BusMachine() = default;  // then construct()
    explicit BusMachine(const MachineConfig& config) { construct(config); }
    void construct(const MachineConfig& config);
    u32 load(u32 address) const { return bus_load(d, address); }
    void store(u32 address, u32 value) const { bus_store_word(d, address, value); }
    bool raised(u32 bits) const { return mi_interrupt_raised(d, bits); }
    u8* rdram() const { return d->ri.rdram; }
};

// The bytes of an assembled program: tests/<path>.s built into ORVEX_PROGRAM_DIR/<path>.bin.
std::vector<std::uint8_t> load_program(const std::string& path);

// The folder of conformance cartridges named by ORVEX_TESTROMS, or empty when unset.
std::string testroms_folder();
