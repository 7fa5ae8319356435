// The command line: `orvex [Options] <PIF IPL ROM Path> [Cart ROM Path]`, parsed into `StartupOptions`.
#pragma once

#include <string>

#include "core/types.h"
#include "periph/si/si.h"

constexpr u32 kControllerPorts = 4;
constexpr size_t kControllerPathLimit = 4095;  // characters kept of a controller description's path
constexpr u16 kDebugDefaultPort = 64646;

struct StartupOptions {
    bool debug = false;
    const char* debug_endpoint = nullptr;  // the argument -debug consumed, if any: "[addr][:port]"
    bool multithread = false;
    bool noaudio = false;
    bool novideo = false;
    const char* ddipl_path = nullptr;
    const char* ddrom_path = nullptr;
    const char* eeprom_path = nullptr;
    u64 eeprom_size = 0;
    const char* sram_path = nullptr;
    const char* flash_path = nullptr;
    const char* pif_path = nullptr;
    const char* cart_path = nullptr;
    ControllerPort controllers[kControllerPorts] = {};

    // The controller descriptions' paths (memory pak, transfer-pak ROM, transfer-pak save) per port; the
    // `controllers` records point into them. The record cannot be copied, so those pointers stay valid.
    std::string controller_paths[kControllerPorts][3];

    StartupOptions() = default;
    StartupOptions(const StartupOptions&) = delete;
    StartupOptions& operator=(const StartupOptions&) = delete;
};

enum class OptionScan { Run, Usage, Invalid };

// host/options.cpp
void host_print_usage(const char* program);
// Scans argv into `options`. Prints the usage for `Usage`; for `Invalid` prints the cause (where there is
// one), "Invalid command line argument(s) specified." and the usage.
OptionScan host_parse_options(int argc, char** argv, StartupOptions* options);
// The port of a -debug endpoint "[addr][:port]" (none: the default). The address may be empty,
// "localhost" or "127.0.0.1", and is not looked up; the port is decimal, 0 to 65535, 0 taking a free
// one. False, after the line that says why, for anything else.
bool host_parse_debug_endpoint(const char* endpoint, u16* port);
// Fills one entry of `options->controllers` from a -controller argument; false (after its messages) when
// the description is malformed.
bool host_parse_controller_description(const char* description, StartupOptions* options);
