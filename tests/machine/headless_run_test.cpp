// The program itself, headless, with the open boot ROM and a conformance cartridge: it names the PIF ROM
// it was given and, once 60 fields have passed, prints the field rate.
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
