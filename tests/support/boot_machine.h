// A machine booted the way the console boots: the open boot ROM in the PIF ROM window and a cartridge.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/frame_reader.h"
#include "support/machine.h"

struct BootImages {
    std::vector<std::uint8_t> boot_rom = load_program("boot/bootrom");
    std::vector<std::uint8_t> cart;
    MappedFile boot_rom_file{boot_rom.data(), boot_rom.size(), nullptr, -1};

    explicit BootImages(std::vector<std::uint8_t> cartridge) : cart(std::move(cartridge)) {}

    // `config` with the boot ROM and the cartridge.
    MachineConfig config(MachineConfig base) {
        base.pif_rom = &boot_rom_file;
        base.cart_rom = cart.data();
        base.cart_size = cart.size();
        return base;
    }
};
