// The program itself with a save option: a cartridge of the project's own saves while the program runs
// headless, and the bytes are in the named save file afterwards.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "machine/program_run.h"
#include "support/boot_machine.h"
#include "support/cart_builder.h"

namespace {

bool has_rate_line(const std::string& output) { return has_line(output, is_rate_line); }

}  // namespace

TEST(SaveOption, ProgramsSaveIntoTheFileTheOptionNames) {
    struct Case {
        const char* option;
        const char* program;
        std::size_t size;
        std::size_t at;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"-eep4k", "machine/programs/eeprom_save", 512, 0, {'O', 'R', 'V', 'E', 'X', 'E', 'E', 'P'}},
        {"-eep4k", "machine/programs/eeprom_save", 512, 63 * 8, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}},
        {"-sram",
         "machine/programs/sram_save",
         0x8000,
         0x100,
         {'O', 'R', 'V', 'E', 'X', ' ', 'S', 'R', 'A', 'M', ' ', 'S', 'A', 'V', 'E', '!'}},
    };
    for (const Case& c : cases) {
        const std::string prefix = temp_path("save_option_test");
        const std::string cart_path = prefix + ".z64";
        const std::string save_path = prefix + ".sav";
        const std::string boot_rom = private_copy(std::string(ORVEX_PROGRAM_DIR) + "/boot/bootrom.bin");
        std::remove(save_path.c_str());
        cart_write_file(cart_path, cart_build(load_program(c.program), 0x80000400, "SAVE OPTION"));
        // The saves happen within the first fields; the rate line comes after 60.
        const std::string output = run_until(
            {orvex_program(), "-headless", "-noaudio", c.option, save_path, boot_rom, cart_path}, 60, has_rate_line);
        ASSERT_TRUE(has_rate_line(output)) << c.option << ": " << output;
        const std::vector<std::uint8_t> save = read_file(save_path);
        ASSERT_EQ(save.size(), c.size) << c.option;
        EXPECT_TRUE(std::equal(c.bytes.begin(), c.bytes.end(), save.begin() + c.at)) << c.option << " at " << c.at;
        std::remove(save_path.c_str());
        std::remove(cart_path.c_str());
        std::remove(boot_rom.c_str());
    }
}
