/*
 * Builds cartridge images for the host tests, gives them private ROM copies, and runs the program
 * as a child process with a deadline.
 */
#include "host/host_fixtures.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

#include "support/files.h"
#include "support/process.h"

namespace host_test {

std::vector<std::uint8_t> make_cart(std::uint32_t crc, std::size_t size, std::uint32_t seed) {
    std::vector<std::uint8_t> image(size);
    std::mt19937 random(seed);
    for (auto& b : image) b = static_cast<std::uint8_t>(random());
    // A header without a database id, so no detection line is printed.
    for (std::size_t i = 0x3B; i < 0x40 && i < size; ++i) image[i] = 0;
    // The cleared bytes end below 0x40, outside the range whose CRC is forged here; a later change
    // to a byte from 0x40 to 0xFFF would undo the forged CRC.
    cart_forge_crc(image, 0x40, 0x1000, 0x80, crc);
    return image;
}

std::vector<std::uint8_t> byte_swapped(std::vector<std::uint8_t> image) {
    // With an odd length the last byte has no partner and stays in place.
    for (std::size_t i = 0; i + 1 < image.size(); i += 2) std::swap(image[i], image[i + 1]);
    return image;
}

DemoRomCopies::DemoRomCopies()
    : boot_rom(private_copy(std::string(ORVEX_PROGRAM_DIR) + "/boot/bootrom.bin")),
      demo(private_copy(ORVEX_DEMO_CART)) {}

DemoRomCopies::~DemoRomCopies() {
    std::remove(boot_rom.c_str());
    std::remove(demo.c_str());
}

RunResult run_program(const std::string& folder, const std::vector<std::string>& args, double seconds) {
    std::vector<std::string> arguments{orvex_program()};
    arguments.insert(arguments.end(), args.begin(), args.end());
    ChildProcess run;
    if (!run.start(arguments, {}, folder)) throw std::runtime_error("cannot start " + arguments[0]);
    RunResult result{"", -1};
    if (run.wait(static_cast<u32>(seconds * 1000))) result.exit_code = run.exit_code();
    // Ended before the output is read, so a program past its deadline, whose exit_code stays -1,
    // does not go on running.
    run.kill();
    result.output = run.output();
    return result;
}

}  // namespace host_test
