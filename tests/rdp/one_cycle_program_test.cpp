// One-cycle drawing sent from programs: the processor announces a list and polls for its full sync,
// and a cartridge shows a shaded rectangle through the video interface.
#include <gtest/gtest.h>

#include <string>

#include "support/boot_machine.h"
#include "support/cart_builder.h"
#include "support/vr4300_harness.h"

TEST(RdpOneCycleProgram, TheProcessorDrawsAShadedRowAndReadsItBack) {
    Vr4300Harness h = Vr4300Harness::rdram("rdp/programs/shaded_row");
    h.run();
    ASSERT_TRUE(h.idle()) << h.dump();
    constexpr u32 kResults = 0x300000;
    EXPECT_EQ(h.rdram_word(kResults + 0x0), 0x100000E0u) << "pixel 0";
    EXPECT_EQ(h.rdram_word(kResults + 0x4), 0x800000E0u) << "pixel 7";
    EXPECT_EQ(h.rdram_word(kResults + 0x8), 0x5A5A5A5Au) << "pixel 8 is not covered";
    EXPECT_EQ(h.rdram_word(kResults + 0xC), 0x0801u) << "depth 0";
    EXPECT_EQ(h.rdram_word(kResults + 0x10), 0x0839u) << "depth 7";
}

// The frame shows (x, y, 128) over the 256 x 16 rectangle and the grey fill everywhere else. A frame
// that differs is written to the build folder.
TEST(RdpOneCycleProgram, ACartridgeShowsAShadedRectangle) {
    BootImages images(cart_build(load_program("rdp/programs/shaded_cart"), 0x80000400, "RDP SHADED"));
    FrameReader reader;
    DevicePtr device = make_device(reader.with_window(images.config(headless_config())));
    const Frame frame = reader.run(device.get(), 6);
    ASSERT_EQ(frame.width, 320u);
    ASSERT_GE(frame.height, 16u);
    u32 wrong = 0;
    for (u32 y = 0; y < frame.height; ++y) {
        for (u32 x = 0; x < frame.width; ++x) {
            const u8* rgb = &frame.rgb[(y * frame.width + x) * 3];
            const bool shaded = x < 256 && y < 16;
            const u8 r = shaded ? static_cast<u8>(x) : 0x40, g = shaded ? static_cast<u8>(y) : 0x40;
            const u8 b = shaded ? 128 : 0x40;
            wrong += rgb[0] != r || rgb[1] != g || rgb[2] != b;
        }
    }
    EXPECT_EQ(wrong, 0u) << "pixels that differ";
    if (wrong) {
        const char* level = std::getenv("ORVEX_LEVEL");
        frame_write_ppm(std::string(ORVEX_BINARY_DIR) + "/rdp_shaded." + (level ? level : "sse2") + ".actual.ppm",
                        frame);
    }
}
