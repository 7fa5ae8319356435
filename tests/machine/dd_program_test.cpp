// The program itself with the 64DD: a cartridge reads a block of the disk through the drive and saves it
// to SRAM while the program runs headless, and the block is in the SRAM file afterwards.
#include <gtest/gtest.h>

#include <cstdio>

#include "machine/program_run.h"
#include "periph/dd/dd_fixture.h"
#include "support/cart_builder.h"
#include "support/files.h"

using namespace dd_test;

namespace {

bool has_rate_line(const std::string& output) { return has_line(output, is_rate_line); }

}  // namespace

TEST(DdProgram, ACartridgeSavesADiskBlockToSram) {
    struct Case {
        const char* name;
        u64 disk_size;
    };
    const Case cases[] = {{"full-size disk", kDdDiskImageSize}, {"disk ending inside the block", kTrack158 + 5000}};
    for (const Case& c : cases) {
        const std::string prefix = temp_path("dd_program_test");
        const std::string cart_path = prefix + ".z64";
        const std::string disk_path = prefix + ".disk";
        const std::string sram_path = prefix + ".sra";
        const std::string boot_rom = private_copy(std::string(ORVEX_PROGRAM_DIR) + "/boot/bootrom.bin");
        const std::string ipl = private_copy(std::string(ORVEX_PROGRAM_DIR) + "/periph/dd/programs/ipl.bin");
        write_disk_file(disk_path, c.disk_size);
        // An SRAM file that holds 0xEE before the run, so the zeros of the block past the image show.
        std::FILE* sram = std::fopen(sram_path.c_str(), "wb");
        ASSERT_NE(sram, nullptr);
        const std::vector<u8> fill(0x8000, 0xEE);
        ASSERT_EQ(std::fwrite(fill.data(), 1, fill.size(), sram), fill.size());
        std::fclose(sram);
        cart_write_file(cart_path, cart_build(load_program("machine/programs/dd_block_to_sram"), 0x80000400, "DD"));

        const std::string output = run_until({orvex_program(), "-headless", "-noaudio", "-ddipl", ipl, "-ddrom",
                                              disk_path, "-sram", sram_path, boot_rom, cart_path},
                                             60, has_rate_line);
        ASSERT_TRUE(has_rate_line(output)) << c.name << ": " << output;
        EXPECT_TRUE(has_line(output, [](const std::string& line) { return line == "Invalid SHA1 on DD IPL."; }));
        const std::vector<u8> save = read_file(sram_path);
        ASSERT_EQ(save.size(), 0x8000u);
        std::vector<u8> expected = disk_bytes(kTrack158, kBlockBytes158);
        if (c.disk_size < kTrack158 + kBlockBytes158)
            std::fill(expected.begin() + static_cast<long>(c.disk_size - kTrack158), expected.end(), u8{0});
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), save.begin())) << c.name;
        EXPECT_EQ(save[kBlockBytes158], 0xEE) << c.name << ": the save ends with the block";
        for (const std::string& path : {cart_path, disk_path, sram_path, boot_rom, ipl}) std::remove(path.c_str());
    }
}
