// The program itself, headless, with the open boot ROM and a cartridge: it names the PIF ROM it was given
// and, once 60 fields have passed, prints the field rate, in both run modes.
#include <gtest/gtest.h>

#include <cstdio>

#include "machine/program_run.h"
#include "support/machine.h"

TEST(HeadlessRun, NamesThePifRomAndPrintsTheFieldRate) {
    const std::string folder = testroms_folder();
    if (folder.empty()) GTEST_SKIP() << "ORVEX_TESTROMS is not set: the conformance cartridges are not run";
    const std::string boot_rom = private_copy(std::string(ORVEX_PROGRAM_DIR) + "/boot/bootrom.bin");
    const std::string cart = private_copy(folder + "/CPUADDU.z64");
    // The release build prints both lines within seconds; the budget leaves room for the sanitizer build
    // on a loaded machine. The run ends as soon as both lines are there.
    const std::string output = run_until({orvex_program(), "-headless", boot_rom, cart}, 60, has_both_lines);
    std::remove(boot_rom.c_str());
    std::remove(cart.c_str());
    EXPECT_TRUE(has_line(output, is_pif_line)) << output;
    EXPECT_TRUE(has_line(output, is_rate_line)) << output;
}

namespace {

bool has_two_rate_lines(const std::string& output) {
    int lines = 0;
    for (const std::string& line : lines_of(output)) lines += is_rate_line(line);
    return lines >= 2;
}

}  // namespace

// Two-thread mode headless: the field event runs on the RCP thread, and the rate lines keep coming.
TEST(HeadlessRun, TwoThreadModePrintsTheFieldRateLineAfterLine) {
    const std::string boot_rom = private_copy(std::string(ORVEX_PROGRAM_DIR) + "/boot/bootrom.bin");
    const std::string demo = private_copy(ORVEX_DEMO_CART);
    const std::string output =
        run_until({orvex_program(), "-headless", "-multithread", boot_rom, demo}, 300, has_two_rate_lines);
    std::remove(boot_rom.c_str());
    std::remove(demo.c_str());
    EXPECT_TRUE(has_line(output, is_pif_line)) << output;
    EXPECT_TRUE(has_two_rate_lines(output)) << output;
}
