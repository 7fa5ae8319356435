// A headless machine that runs an assembled MIPS program on the VR4300 until it idles.
//
// A boot-ROM program is served at 0xBFC00000, where the processor starts after its cold reset; an RDRAM
// program is loaded at physical address 0 and entered at 0x80000000 through a short boot-ROM stub.
// Programs end in an idle loop (`1: b 1b; nop`); `run` clocks the processor until it idles or a cycle
// cap is reached, and the state printers show registers, CP0, HI/LO and memory for failure messages.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "core/device.h"
#include "support/machine.h"

// The marker word `ori $zero, $zero, 0x7E57`: programs put it before a word that a test replaces.
constexpr u32 kPatchMarker = 0x34007E57;

// Replaces the word `words_after` words after the n-th marker (counting from 0). Throws when there is
// no such marker.
void patch_after_marker(std::vector<u8>& program, unsigned n, u32 word, unsigned words_after = 1);

// Instruction encodings for patched words.
constexpr u32 mips_r(u32 funct, u32 rs, u32 rt, u32 rd, u32 sa = 0) {
    return (rs << 21) | (rt << 16) | (rd << 11) | (sa << 6) | funct;
}
constexpr u32 mips_i(u32 opcode, u32 rs, u32 rt, u32 imm) {
    return (opcode << 26) | (rs << 21) | (rt << 16) | (imm & 0xFFFF);
}

class Vr4300Harness {
public:
    // The program's bytes run from the boot ROM (boot_rom true) or from RDRAM at 0x80000000, on a machine
    // built from `base` (which may name cartridge, save or 64DD images) with the harness's boot ROM.
    Vr4300Harness(const std::vector<u8>& program, bool boot_rom, MachineConfig base = headless_config());
    static Vr4300Harness boot_rom(const std::string& path) { return Vr4300Harness(load_program(path), true); }
    static Vr4300Harness rdram(const std::string& path, MachineConfig base = headless_config()) {
        return Vr4300Harness(load_program(path), false, base);
    }
    Vr4300Harness(Vr4300Harness&&) = default;

    Device* device() const { return device_.get(); }
    Vr4300Device* vr() const { return &device_->vr4300; }

    // Clocks the processor until it idles or `cap` cycles have run; returns the cycles run. A program
    // idles when its idle loop's branch reaches write-back.
    u64 run(u64 cap = 2'000'000);
    void step(u64 cycles);
    bool idle() const;
    u64 cycles() const { return cycles_; }

    u64 reg(unsigned n) const { return vr()->regs[n]; }
    u64 cp0(unsigned n) const { return vr()->regs[kRegCp0 + n]; }
    u32 rdram_word(u32 address) const;
    u64 rdram_doubleword(u32 address) const;
    void set_rdram_word(u32 address, u32 value);
    void set_rdram_doubleword(u32 address, u64 value);

    std::string dump() const;                               // registers, HI/LO, CP0, pc
    std::string dump_memory(u32 address, u32 bytes) const;  // RDRAM, 16 bytes a line

private:
    std::vector<u8> rom_;
    MappedFile rom_file_{};
    DevicePtr device_;
    u64 cycles_ = 0;
};

// One expected doubleword of a program's result area, with what it shows.
struct ResultDoubleword {
    u32 offset;
    u64 value;
    const char* what;
};

// Expects each doubleword at base + offset; `note` is added to every failure message.
void expect_doublewords(const Vr4300Harness& h, u32 base, std::span<const ResultDoubleword> expected,
                        const char* note = "");
