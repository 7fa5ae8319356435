// Test helpers: a constructed machine without window or sound, and the assembled test programs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/device.h"

struct DeviceDeleter {
    void operator()(Device* device) const { device_release(device); }
};
using DevicePtr = std::unique_ptr<Device, DeviceDeleter>;

// Allocates and constructs a machine. The config defaults to no video and no audio.
MachineConfig headless_config();
DevicePtr make_device(const MachineConfig& config = headless_config());

// The bytes of an assembled program: tests/<path>.s built into ORVEX_PROGRAM_DIR/<path>.bin.
std::vector<std::uint8_t> load_program(const std::string& path);

// The folder of conformance cartridges named by ORVEX_TESTROMS, or empty when unset.
std::string testroms_folder();
