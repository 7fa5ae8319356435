// Fixtures of the host tests: cartridge images with a chosen boot-code CRC (forged with
// programs/cart/cart_image.h), and a way to run the program and collect what it prints.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "programs/cart/cart_image.h"
#include "support/files.h"

namespace host_test {

// The scratch folder of every test (tests/support/files.h).
using ::ScratchFolder;

// A cartridge image of `size` bytes filled with pseudo-random bytes from `seed`, whose boot code
// (0x40-0xFFF) has the CRC `crc`.
std::vector<std::uint8_t> make_cart(std::uint32_t crc, std::size_t size = 0x2000, std::uint32_t seed = 1);
// The same image with every 16-bit word's bytes swapped.
std::vector<std::uint8_t> byte_swapped(std::vector<std::uint8_t> image);

struct RunResult {
    std::string output;  // standard output
    int exit_code;       // -1 when the program was still running at the deadline (it is then ended)
};

// Runs the program in `folder` with `args` (argv[0] is `orvex_program()`); waits up to `seconds`.
RunResult run_program(const std::string& folder, const std::vector<std::string>& args, double seconds = 20);

// The open boot ROM and the demo cartridge, copied for this object alone and removed with it. The program
// opens its ROM images without sharing, as the console's front end does, so every run gets copies of
// its own: the test executables of the four levels run side by side.
struct DemoRomCopies {
    std::string boot_rom;
    std::string demo;
    DemoRomCopies();
    ~DemoRomCopies();
    DemoRomCopies(const DemoRomCopies&) = delete;
    DemoRomCopies& operator=(const DemoRomCopies&) = delete;
};

}  // namespace host_test
