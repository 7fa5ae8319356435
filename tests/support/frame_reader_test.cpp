/*
 * Checks the path from a video field to the RGB frame that a test compares. The first two tests
 * hand made-up fields straight to the conversion, covering pixel formats and the limits on how
 * many lines are read. The third sends a frame through a PPM file and a crop. The last runs a
 * constructed machine with the reader's window, so the registers, the VI and the hand-over all
 * take part.
 */
#include "support/frame_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "support/machine.h"

TEST(FrameReader, FieldPixelsBecomeRgbByFormat) {
    struct Case {
        const char* name;
        u32 width, height, hskip, format;
        std::vector<u8> pixels;  // the start of the buffer
        Frame expected;
    };
    // Widening repeats a channel's top bits below it: 31 becomes 0xFF and 1 becomes 0x08, as in
    // 0x0842. In the line-skip case 0xFFFF is the skipped pixel and must not show up.
    const Case cases[] = {
        {"RGBA 8888 drops alpha", 2, 1, 0, FrameFormat::RGBA8888, {1, 2, 3, 4, 5, 6, 7, 8}, {2, 1, {1, 2, 3, 5, 6, 7}}},
        {"RGBA 5551 widens each channel",
         2,
         1,
         0,
         FrameFormat::RGBA5551,
         {0xF8, 0x01, 0x07, 0xC0},
         {2, 1, {0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00}}},
        {"blue 5551 and the line skip",
         1,
         2,
         1,
         FrameFormat::RGBA5551,
         {0x00, 0x3E, 0xFF, 0xFF, 0x08, 0x42},
         {1, 2, {0x00, 0x00, 0xFF, 0x08, 0x08, 0x08}}},
        {"no picture", 2, 1, 0, FrameFormat::NONE, {1, 2, 3, 4}, {}},
        {"format 1 shows nothing either", 2, 1, 0, 1, {1, 2, 3, 4}, {}},
    };
    for (const Case& c : cases) {
        std::vector<u8> rdram(0x100, 0);
        // A non-zero origin shows up a conversion that ignores it, since the bytes before it are
        // zero.
        std::copy(c.pixels.begin(), c.pixels.end(), rdram.begin() + 0x40);
        const VideoField field{rdram.data(), static_cast<u32>(rdram.size()), 0x40, c.width, c.height, c.hskip,
                               c.format};
        Frame frame = frame_from_field(field);
        EXPECT_EQ(frame.width, c.expected.width) << c.name;
        EXPECT_EQ(frame.height, c.expected.height) << c.name;
        EXPECT_EQ(frame.rgb, c.expected.rgb) << c.name;
    }
}

TEST(FrameReader, OnlyLinesInsideThePixelBufferAndRdramAreRead) {
    std::vector<u8> rdram(kRdramSize, 0);
    VideoField field{rdram.data(), kRdramSize, 0, 640, 480, 0, FrameFormat::RGBA8888};
    EXPECT_EQ(frame_from_field(field).height, 474u);  // six lines more than the buffer holds
    // Skipped pixels count towards the buffer: a line now takes 1280 * 4 bytes, so 474 / 2 = 237
    // lines fit.
    field.hskip = 640;                                // every second line of RDRAM
    EXPECT_EQ(frame_from_field(field).height, 237u);
    field.hskip = 0;
    field.origin = kRdramSize - 640 * 4 * 10;  // ten lines before the end of RDRAM
    EXPECT_EQ(frame_from_field(field).height, 10u);
    field.origin = kRdramSize;
    EXPECT_EQ(frame_from_field(field).height, 0u);
    field.origin = 0;
    field.width = 0x1000000;  // a line larger than the buffer
    EXPECT_EQ(frame_from_field(field).height, 0u);
}

TEST(FrameReader, PpmRoundTripAndCrop) {
    Frame frame{3, 2, {}};
    // The largest value is 17 * 13 = 221, so all 18 bytes differ and a swapped channel or row is
    // noticed.
    for (u8 k = 0; k < 18; ++k) frame.rgb.push_back(static_cast<u8>(k * 13));
    std::string path = testing::TempDir() + std::to_string(getpid()) + ".frame_reader_test.ppm";
    frame_write_ppm(path, frame);
    Frame back = frame_read_ppm(path);
    EXPECT_EQ(back.width, 3u);
    EXPECT_EQ(back.height, 2u);
    EXPECT_EQ(back.rgb, frame.rgb);
    Frame top = frame_crop(back, 1);
    EXPECT_EQ(top.height, 1u);
    // One row is 3 pixels of 3 bytes, hence 9.
    EXPECT_EQ(top.rgb, std::vector<u8>(frame.rgb.begin(), frame.rgb.begin() + 9));
    std::remove(path.c_str());
    // A file that is gone reads as an empty frame.
    EXPECT_TRUE(frame_read_ppm(path).rgb.empty());
}

TEST(FrameReader, RunsTheMachineForFieldsAndReadsTheHandedOverFrame) {
    // Declared before the device so that it is destroyed after it, as the machine holds a pointer
    // to the reader's window.
    FrameReader reader;
    DevicePtr device = make_device(reader.with_window(headless_config()));
    Device* d = device.get();
    // A 640-pixel, 32-bit frame at 0x100000 with the picture edges of a 480-line screen.
    const u32 registers[][2] = {
        {0x04400000, 0x00000003}, {0x04400004, 0x00100000}, {0x04400008, 640},        {0x04400024, 0x006C02EC},
        {0x04400028, 0x002501FF}, {0x04400030, 0x00000400}, {0x04400034, 0x00000800},
    };
    // The horizontal edges 0x6C and 0x2EC lie 640 apart and the vertical ones 0x25 and 0x1FF lie
    // 474 apart, matching the size expected below.
    for (const auto& r : registers) bus_store_word(d, r[0], r[1]);
    // k * 7 repeats every 256 bytes and a line is 2560 bytes, so without the k >> 11 term all
    // lines would look alike.
    for (u32 k = 0; k < kShownFrameBytes; ++k) d->ri.rdram[0x100000 + k] = static_cast<u8>(k * 7 + (k >> 11));

    Frame frame = reader.run(d, 2);
    ASSERT_EQ(frame.width, 640u);
    ASSERT_EQ(frame.height, 474u);
    for (u32 p = 0; p < 640u * 474u; p += 997)
        for (u32 c = 0; c < 3; ++c) ASSERT_EQ(frame.rgb[p * 3 + c], d->ri.rdram[0x100000 + p * 4 + c]) << p;
    // Two fields: the loop stopped right after the second field event re-armed the countdown.
    EXPECT_EQ(d->vi.field_countdown, kViFieldCountdown);
}
