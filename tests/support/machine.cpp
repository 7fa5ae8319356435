/*
 * Builds machines for tests and gives them small ways in: single-word bus reads, interrupt checks
 * and program files. Machine construction goes through make_device, which throws instead of
 * returning null, so callers need no check.
 */
#include "support/machine.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

MachineConfig headless_config() {
    MachineConfig config;
    config.noaudio = true;
    config.novideo = true;
    return config;
}

DevicePtr make_device(const MachineConfig& config) {
    // The pointer owns the device before construction starts, so the deleter also runs when
    // construction fails and this throws.
    DevicePtr device(device_allocate());
    if (!device || !device_construct(device.get(), config)) throw std::runtime_error("machine construction failed");
    return device;
}

MachineConfig windowed_config(HostWindow* window, MachineConfig base) {
    base.novideo = false;
    base.window = window;
    return base;
}

u32 bus_load(Device* device, u32 address) {
    u32 word = 0xDEADBEEF;
    bus_load_word(device, address, &word);
    return word;
}

bool mi_interrupt_raised(const Device* device, u32 bits) { return (device->vr4300.mi.intr & bits) != 0; }

void BusMachine::construct(const MachineConfig& config) {
    device = make_device(config);
    // Taken again after each construct, since assigning `device` releases the previous machine.
    d = device.get();
}

std::vector<std::uint8_t> load_program(const std::string& path) {
    std::string file = std::string(ORVEX_PROGRAM_DIR) + "/" + path + ".bin";
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("missing assembled program " + file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string testroms_folder() {
    const char* folder = std::getenv("ORVEX_TESTROMS");
    // A std::string must not be built from the null that getenv returns for an unset variable.
    return folder ? folder : "";
}
