// The program itself with a save option: a cartridge of the project's own saves while the program runs
// headless, and the bytes are in the named save files afterwards.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "machine/program_run.h"
#include "periph/si/tpak_fixture.h"
#include "support/boot_machine.h"
#include "support/cart_builder.h"

namespace {

// Runs the whole program on cartridges built for the test and then reads the save files back from
// disk. The rate line is the signal to stop: it comes after the cartridge has had its fields to
// save in, so a run without it fails before any file is looked at. Each test prepares its files
// first, runs, compares, and removes them last.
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
    // The two EEPROM cases run the same cartridge and check opposite ends of the file: 63 * 8 =
    // 504, so the second looks at bytes 504 to 511 of 512.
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
        // A save left by an earlier case or run could hold the expected bytes already, so the
        // program must start without one.
        std::remove(save_path.c_str());
        cart_write_file(cart_path, cart_build(load_program(c.program), 0x80000400, "SAVE OPTION"));
        // The saves happen within the first fields; the rate line comes after 60.
        const std::string output = run_until(
            {orvex_program(), "-headless", "-noaudio", c.option, save_path, boot_rom, cart_path}, 60, has_rate_line);
        ASSERT_TRUE(has_rate_line(output)) << c.option << ": " << output;
        const std::vector<std::uint8_t> save = read_file(save_path);
        // The size must hold before the comparison, since std::equal takes its length from the
        // expected bytes alone and would read past the end of a shorter save.
        ASSERT_EQ(save.size(), c.size) << c.option;
        EXPECT_TRUE(std::equal(c.bytes.begin(), c.bytes.end(), save.begin() + c.at)) << c.option << " at " << c.at;
        std::remove(save_path.c_str());
        std::remove(cart_path.c_str());
        std::remove(boot_rom.c_str());
    }
}

TEST(SaveOption, ProgramsSaveThroughTheControllerPaks) {
    const std::string prefix = temp_path("tpak_save_test");
    const std::string cart_path = prefix + ".z64";
    const std::string tpak_rom = prefix + ".rom";
    const std::string tpak_save = prefix + ".sav";
    const std::string mempak = prefix + ".mpk";
    const std::string boot_rom = private_copy(std::string(ORVEX_PROGRAM_DIR) + "/boot/bootrom.bin");
    cart_write_file(tpak_rom, tpak_test::rom_128k());
    // The cartridge save starts as zeros, so any other value found later was written during the
    // run. The memory pak file is removed instead, which makes the program create it.
    cart_write_file(tpak_save, std::vector<std::uint8_t>(0x8000, 0x00));
    std::remove(mempak.c_str());
    cart_write_file(cart_path, cart_build(load_program("machine/programs/tpak_save"), 0x80000400, "PAK SAVES"));
    const std::string output = run_until({orvex_program(), "-headless", "-noaudio", "-controller",
                                          "num=1,tpak_rom=" + tpak_rom + ",tpak_save=" + tpak_save, "-controller",
                                          "num=2,mempak=" + mempak, boot_rom, cart_path},
                                         60, has_rate_line);
    ASSERT_TRUE(has_rate_line(output)) << output;

    // The cart's RAM bank 1 is the save's 0x2000: the bytes written, then ROM bank 5's bytes as read.
    std::vector<std::uint8_t> save(0x8000, 0x00);
    for (std::size_t k = 0; k < 32; ++k) {
        save[0x2000 + k] = static_cast<std::uint8_t>(0x40 + k);
        // The pattern repeats after 16 bytes: 0x2020 to 0x202F hold 0x50 to 0x5F, and 0x2030
        // starts again at 0x50.
        save[0x2020 + k] = static_cast<std::uint8_t>(0x50 + k % 16);
    }
    // Comparing the whole file also shows that no byte outside those 64 changed.
    EXPECT_TRUE(read_file(tpak_save) == save);

    // The new memory pak: formatted, with the 32 bytes at 0x100 over the template's index bytes.
    const std::vector<std::uint8_t> pak = read_file(mempak);
    ASSERT_EQ(pak.size(), 0x8000u);
    EXPECT_EQ(std::vector<std::uint8_t>(pak.begin(), pak.begin() + 4),
              (std::vector<std::uint8_t>{0x81, 0x01, 0x02, 0x03}));
    for (std::size_t k = 0; k < 32; ++k) EXPECT_EQ(pak[0x100 + k], 0xC0 + k) << k;
    // The 32 written bytes end at 0x11F, so the repeating pair 0x00, 0x03 must be intact from
    // 0x120 to the end. ASSERT stops at the first wrong byte instead of reporting thousands.
    for (std::size_t k = 0x120; k < 0x8000; k += 2) {
        ASSERT_EQ(pak[k], 0x00) << k;
        ASSERT_EQ(pak[k + 1], 0x03) << k;
    }
    for (const std::string& path : {cart_path, tpak_rom, tpak_save, mempak, boot_rom}) std::remove(path.c_str());
}
