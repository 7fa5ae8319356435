#include "host/startup.h"

#include <gtest/gtest.h>

#include "host/files.h"
#include "host/host_fixtures.h"

TEST(ControllerPaks, EachPakTypeOpensItsFilesAndPointsThePortAtThem) {
    host_test::ScratchFolder folder;
    folder.write("game.gb", std::vector<std::uint8_t>(0x8000, 0x3C));
    folder.write("game.sav", std::vector<std::uint8_t>(0x2000, 0));
    struct Case {
        std::string description;
        bool mempak, tpak_rom, tpak_save;
        const char* output;
    };
    const std::string dir = folder.path() + "/";
    const Case cases[] = {
        {"num=1,mempak=" + dir + "new.mpk", true, false, false, ""},
        {"num=1,pak=rumble", false, false, false, ""},
        {"num=1,mempak=" + dir + "unused.mpk,pak=rumble", false, false, false, ""},  // nothing opens the path
        {"num=1,tpak_rom=" + dir + "game.gb,tpak_save=" + dir + "game.sav", false, true, true, ""},
        {"num=1,tpak_save=" + dir + "game.sav", false, false, true,
         "No ROM supplied for transfer pak.\nThe game will run but probably won't do anything interest\n"},
        {"num=1,pak=transfer", false, false, false,
         "No ROM supplied for transfer pak.\nThe game will run but probably won't do anything interest\n"
         "No save supplied for transfer pak. Just FYI.\n"},
    };
    for (const Case& c : cases) {
        StartupOptions options;
        ASSERT_TRUE(host_parse_controller_description(c.description.c_str(), &options));
        ControllerPort port = options.controllers[0];
        ControllerPakFiles files{};
        testing::internal::CaptureStdout();
        EXPECT_TRUE(host_open_controller_paks(&port, &files)) << c.description;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output) << c.description;
        EXPECT_EQ(port.mempak, c.mempak ? &files.mempak : nullptr) << c.description;
        EXPECT_EQ(port.tpak_rom, c.tpak_rom ? &files.tpak_rom : nullptr) << c.description;
        EXPECT_EQ(port.tpak_save, c.tpak_save ? &files.tpak_save : nullptr) << c.description;
        // The Game Boy cartridge holds the ROM when there is one.
        EXPECT_EQ(port.cart.rom, c.tpak_rom ? files.tpak_rom.data : nullptr) << c.description;
        EXPECT_EQ(port.cart.rom_size, c.tpak_rom ? 0x8000u : 0u) << c.description;
        if (c.tpak_save) {
            EXPECT_EQ(files.tpak_save.size, 0x2000u);
        }
        if (c.mempak) {
            EXPECT_EQ(files.mempak.data[0], 0x81);
        }
        host_unmap_file(&files.mempak);
        host_unmap_file(&files.tpak_rom);
        host_unmap_file(&files.tpak_save);
    }
    EXPECT_FALSE(folder.exists("unused.mpk"));
}
