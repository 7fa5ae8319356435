/*
 * Checks how a controller description turns into open files and into pointers in a controller
 * port. A case is parsed into StartupOptions, its first port is copied, and
 * host_open_controller_paks fills both that port and a ControllerPakFiles. The port must then
 * point at the members the case names and hold null for the others, and the text printed on the
 * way must match. The files are unmapped before the next case opens the same names again.
 */
#include "host/startup.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "host/files.h"
#include "host/host_fixtures.h"

TEST(ControllerPaks, EachPakTypeOpensItsFilesAndPointsThePortAtThem) {
    host_test::ScratchFolder folder;
    folder.write("game.rom", std::vector<std::uint8_t>(0x8000, 0x3C));
    folder.write("game.sav", std::vector<std::uint8_t>(0x2000, 0));
    struct Case {
        std::string description;
        bool mempak, tpak_rom, tpak_save;
        u64 cart_ram_size;  // 0 for a port without a transfer pak
        const char* output;
    };
    const std::string dir = folder.path() + "/";
    const Case cases[] = {
        {"num=1,mempak=" + dir + "new.mpk", true, false, false, 0, ""},
        {"num=1,pak=rumble", false, false, false, 0, ""},
        {"num=1,mempak=" + dir + "unused.mpk,pak=rumble", false, false, false, 0, ""},  // nothing opens the path
        {"num=1,tpak_rom=" + dir + "game.rom,tpak_save=" + dir + "game.sav", false, true, true, 0x2000, ""},
        {"num=1,tpak_save=" + dir + "game.sav", false, false, true, 0x2000,
         "No ROM supplied for transfer pak.\nThe game will run but probably won't do anything interest\n"},
        {"num=1,pak=transfer", false, false, false, 0x10000,
         "No ROM supplied for transfer pak.\nThe game will run but probably won't do anything interest\n"
         "No save supplied for transfer pak. Just FYI.\n"},
    };
    for (const Case& c : cases) {
        StartupOptions options;
        ASSERT_TRUE(host_parse_controller_description(c.description.c_str(), &options));
        ControllerPort port = options.controllers[0];
        // Zeroed so that a file the case does not open stays empty, and declared beside the port
        // because the port will point into it.
        ControllerPakFiles files{};
        testing::internal::CaptureStdout();
        // An ASSERT here would leave the function with stdout still captured.
        EXPECT_TRUE(host_open_controller_paks(&port, &files)) << c.description;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output) << c.description;
        EXPECT_EQ(port.mempak, c.mempak ? &files.mempak : nullptr) << c.description;
        EXPECT_EQ(port.tpak_rom, c.tpak_rom ? &files.tpak_rom : nullptr) << c.description;
        EXPECT_EQ(port.tpak_save, c.tpak_save ? &files.tpak_save : nullptr) << c.description;
        // A transfer pak's cart holds the ROM when there is one, and the save as its RAM, or else 64 KB of
        // zeros; either way 32 pages of it show at 0xA000-0xBFFF.
        EXPECT_EQ(port.cart.rom, c.tpak_rom ? files.tpak_rom.data : nullptr) << c.description;
        EXPECT_EQ(port.cart.rom_size, c.tpak_rom ? 0x8000u : 0u) << c.description;
        EXPECT_EQ(port.cart.ram_size, c.cart_ram_size) << c.description;
        if (c.cart_ram_size) {
            EXPECT_EQ(port.cart.ram, c.tpak_save ? files.tpak_save.data : files.tpak_ram.get()) << c.description;
            int ram_pages = 0;
            // The page number is the high byte of the cart address, so 0xA0 to 0xBF are 32 pages
            // of 256 bytes, or 8 KB.
            for (u32 page = 0xA0; page <= 0xBF; ++page) ram_pages += port.cart.page_read[page] == tpak_read_extram;
            EXPECT_EQ(ram_pages, 32) << c.description;
            EXPECT_EQ(tpak_cart_read(&port.cart, 0x4000), c.tpak_rom ? 0x3C : 0xFF) << c.description;
            if (!c.tpak_save) {
                EXPECT_EQ(std::count(port.cart.ram, port.cart.ram + c.cart_ram_size, 0), 0x10000) << c.description;
            }
        }
        if (c.tpak_save) {
            EXPECT_EQ(files.tpak_save.size, 0x2000u);
        }
        if (c.mempak) {
            // new.mpk did not exist before, so this byte comes from the formatting done when the
            // file is created.
            EXPECT_EQ(files.mempak.data[0], 0x81);
        }
        // All three are unmapped whatever the case opened; the ones it left out are still zeroed.
        host_unmap_file(&files.mempak);
        host_unmap_file(&files.tpak_rom);
        host_unmap_file(&files.tpak_save);
    }
    EXPECT_FALSE(folder.exists("unused.mpk"));
}
