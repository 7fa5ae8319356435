// The picture list sent four ways: through the bus, by a processor program, by RSP microcode from DMEM,
// and by a cartridge whose frame the VI shows. Each leaves every pixel as derived by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "rdp_fixture.h"
#include "rdp_picture.h"
#include "rsp/rsp_program.h"
#include "support/boot_machine.h"
#include "support/cart_builder.h"
#include "support/vr4300_harness.h"

namespace {

constexpr u32 kPictureBytes = kPictureWidth * kPictureHeight * 2;
constexpr u32 kListBytes = 4 * 34;

// Every pixel of the frame buffer against the hand-derived picture; reports the first few that differ.
testing::AssertionResult is_the_picture(const u8* rdram) {
    u32 red = 0, green = 0, wrong = 0;
    testing::AssertionResult result = testing::AssertionSuccess();
    for (u32 y = 0; y < kPictureHeight; ++y) {
        for (u32 x = 0; x < kPictureWidth; ++x) {
            const u16 p = load_be16(rdram + kPictureAddress + 2 * (y * kPictureWidth + x));
            red += p == kPictureRed;
            green += p == kPictureGreen;
            if (p != picture_pixel(x, y) && wrong++ < 8) {
                if (wrong == 1) result = testing::AssertionFailure();
                result << "pixel " << x << "," << y << " = " << p << "; ";
            }
        }
    }
    if (wrong) return result << wrong << " pixels differ";
    if (red != 120 || green != 71) return testing::AssertionFailure() << red << " red, " << green << " green";
    const u32 crc = cart_crc32(rdram + kPictureAddress, kPictureBytes);
    if (crc != kPictureCrc) return testing::AssertionFailure() << "CRC " << crc;
    return testing::AssertionSuccess();
}

}  // namespace

TEST(RdpPicture, FillModeTrianglesDrawThePixelsTheirEdgesAndScissorsBound) {
    RdpMachine m;
    ASSERT_EQ(kPictureList.size() * 4, kListBytes);
    m.write_words(kRdpListAddress, kPictureList);
    m.announce(kRdpListAddress, kRdpListAddress + kListBytes);
    EXPECT_TRUE(is_the_picture(m.rdram()));
    EXPECT_TRUE(m.raised(MiInterruptBit::DP));
}

// The full sync raises MI_INTR's DP bit and, unmasked, the processor's line; MI_MODE clears both.
TEST(RdpPicture, SentByTheProcessorItRaisesTheDpInterruptUntilAcknowledged) {
    Vr4300Harness h = Vr4300Harness::rdram("rdp/programs/picture_list");
    h.run();
    ASSERT_TRUE(h.idle()) << h.dump();
    constexpr u32 kResults = 0x200000;
    EXPECT_TRUE(is_the_picture(h.device()->ri.rdram));
    EXPECT_EQ(h.rdram_doubleword(kResults + 0x00) & 0x20, 0x20u) << "MI_INTR";
    EXPECT_EQ(h.rdram_doubleword(kResults + 0x08) & kCauseMiLine, kCauseMiLine) << "Cause";
    EXPECT_EQ(h.rdram_doubleword(kResults + 0x10), 0u) << "DP STATUS";
    EXPECT_EQ(h.rdram_doubleword(kResults + 0x18), h.rdram_doubleword(kResults + 0x20)) << "CURRENT = END";
    EXPECT_NE(h.rdram_doubleword(kResults + 0x20), 0u);
    EXPECT_EQ(h.rdram_doubleword(kResults + 0x28) & 0x20, 0u) << "MI_INTR after MI_MODE 0x800";
    EXPECT_EQ(h.rdram_doubleword(kResults + 0x30) & kCauseMiLine, 0u) << "Cause after MI_MODE 0x800";
}

// Microcode announces a list in DMEM through its DP registers (MTC0 $8-$11).
TEST(RdpPicture, SentByMicrocodeFromDmem) {
    using namespace rspasm;
    RdpMachine m;
    for (u32 i = 0; i < kPictureList.size(); ++i) store_be32(m.d->rsp.dmem + 0x100 + 4 * i, kPictureList[i]);
    rsp_load_imem(m.d, 0,
                  {ori(1, 0, 2), mtc0(1, 11), ori(2, 0, 0x100), mtc0(2, 8), ori(3, 0, 0x100 + kListBytes), mtc0(3, 9),
                   brk(), nop()});
    rsp_start(m.d);
    ASSERT_LE(rsp_run_until_halt(&m.d->rsp), 1000);
    EXPECT_TRUE(is_the_picture(m.rdram()));
    EXPECT_TRUE(m.raised(MiInterruptBit::DP));
    EXPECT_EQ(m.dp_reg(DpReg::STATUS), 1u) << "commands from DMEM";
    for (u32 reg : {DpReg::START, DpReg::CURRENT, DpReg::END}) EXPECT_EQ(m.dp_reg(reg), 0x188u) << "register " << reg;
}

// A cartridge sets up the VI on the frame buffer and sends the list; the window shows the picture. A
// frame that differs is written to the build folder.
TEST(RdpPicture, ACartridgeShowsItThroughTheVideoInterface) {
    BootImages images(cart_build(load_program("rdp/programs/picture_cart"), 0x80000400, "RDP PICTURE"));
    FrameReader reader;
    DevicePtr device = make_device(reader.with_window(images.config(headless_config())));
    const Frame frame = reader.run(device.get(), 6);
    ASSERT_EQ(frame.width, kPictureWidth);
    ASSERT_EQ(frame.height, 237u);
    auto expand5 = [](u32 v) { return static_cast<u8>((v << 3) | (v >> 2)); };
    u32 wrong = 0;
    for (u32 y = 0; y < frame.height; ++y) {
        for (u32 x = 0; x < frame.width; ++x) {
            const u32 p = picture_pixel(x, y);
            const u8* rgb = &frame.rgb[(y * frame.width + x) * 3];
            wrong += rgb[0] != expand5(p >> 11) || rgb[1] != expand5((p >> 6) & 31) || rgb[2] != expand5((p >> 1) & 31);
        }
    }
    EXPECT_EQ(wrong, 0u) << "pixels that differ";
    if (wrong) {
        const char* level = std::getenv("ORVEX_LEVEL");
        frame_write_ppm(std::string(ORVEX_BINARY_DIR) + "/rdp_picture." + (level ? level : "sse2") + ".actual.ppm",
                        frame);
    }
}

// In two-thread mode the processor's stores and the RSP's register writes arrive on different threads.
// Here each sends its own list, the picture's triangle A or triangle B over and over in one colour, the two
// lists side by side in RDRAM. However the two threads' START and END writes interleave, every END
// fetches whole commands of one list or both and processes them before another END begins, so only the
// two triangles are ever drawn: a triangle made of words of both lists would draw elsewhere.
TEST(RdpPicture, EndWritesFromTwoThreadsAreProcessedOneAtATime) {
    RdpMachine m;
    const RdpList setup = RdpList()
                              .set_color_image(0, 2, kPictureWidth, kPictureAddress)
                              .set_scissor(0, 0, kPictureWidth << 2, kPictureHeight << 2)
                              .fill_mode()
                              .set_fill_color(0xF801F801);
    m.run(setup);
    auto repeated = [](u32 first_word) {
        std::vector<u32> list;
        for (int copy = 0; copy < 400; ++copy)
            list.insert(list.end(), kPictureList.begin() + first_word, kPictureList.begin() + first_word + 8);
        return list;
    };
    const std::vector<u32> list_a = repeated(12), list_b = repeated(24);
    const u32 a = kRdpListAddress, b = a + 4 * static_cast<u32>(list_a.size());
    const u32 end = b + 4 * static_cast<u32>(list_b.size());
    m.write_words(a, list_a);
    m.write_words(b, list_b);
    constexpr int kRounds = 200;
    std::thread rsp_side([&] {
        for (int i = 0; i < kRounds; ++i) {
            sp_reg_write_by_index(&m.d->rsp, 8, b);
            sp_reg_write_by_index(&m.d->rsp, 9, end);
        }
    });
    for (int i = 0; i < kRounds; ++i) m.announce(a, b);
    rsp_side.join();
    m.announce(a, end);  // both triangles at least once
    u32 wrong = 0;
    for (u32 y = 0; y < kPictureHeight; ++y) {
        for (u32 x = 0; x < kPictureWidth; ++x) {
            const bool inside = (y >= 10 && y <= 29 && x >= 10 && x <= std::min(y, 40 - y)) ||
                                (y >= 10 && y <= 29 && x >= 50 && x <= std::min(y + 40, 80 - y));
            wrong += load_be16(m.rdram() + kPictureAddress + 2 * (y * kPictureWidth + x)) != (inside ? 0xF801 : 0);
        }
    }
    EXPECT_EQ(wrong, 0u) << "pixels drawn outside the two triangles, or missing";
    EXPECT_EQ(rdp_globals.fetch.rdp_stop_flag, 0);
    EXPECT_EQ(rdp_globals.fetch.buffer.command_write_index, 0u) << "every list ended on a command boundary";
}
