// The fuzzer's guests: random cartridges whose program, once the cartridge boot code has copied it to
// RDRAM, loops over a fixed random list of actions against the machine's devices:
//
// - stores of biased values (of every width) into every region of the memory map, and loads from them;
// - DMAs of every engine (SP both ways, SI both ways, PI both ways, AI) with edge lengths and addresses;
// - PIF command blocks through SI DMA (controllers, paks, EEPROM and clock commands, bad lengths);
// - FlashRAM command sequences with page DMAs;
// - random RSP microcode and data DMAed into IMEM and DMEM and started at a random pc;
// - VI frame geometry that reaches the end of RDRAM;
// - random rasteriser command lists from RDRAM or DMEM, drawn mostly inside a small scissor.
//
// Everything follows from the seed, so a run that finds a fault is repeated with the same seed.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

// The kinds of action, counted for the run's summary.
enum class GuestAction : std::uint8_t {
    Store,
    Load,
    SpDma,
    SiDma,
    PiDma,
    AiDma,
    Flash,
    Microcode,
    Video,
    Rasteriser,
    Count
};

struct GuestCartridge {
    std::vector<std::uint8_t> image;  // the cartridge, header and boot code included
    std::uint32_t actions[static_cast<int>(GuestAction::Count)];
};

// Where the cartridge boot code puts the program.
constexpr std::uint32_t kGuestEntryPoint = 0x80000400;

// tools/fuzz/guest.cpp
// The cartridge of `seed`, started by `boot_code` (the project's cartridge boot code).
GuestCartridge fuzz_guest_cartridge(std::uint64_t seed, const std::vector<std::uint8_t>& boot_code);
const char* fuzz_guest_action_name(GuestAction action);
