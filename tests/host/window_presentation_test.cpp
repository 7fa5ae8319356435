/*
 * Checks the arithmetic and copying behind the window's picture without opening a window. The
 * window's size gives a projection, a field's size and format give the part of the pixel buffer to
 * upload, and counts of fields with clock times give the title. The later tests share their state
 * through a HostWindow made afresh on the heap, which holds the pixels, the picture's size and
 * format, and the field count. Expected floats are compared exactly, so a change in rounding shows
 * up as a failure.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/bus.h"
#include "host/host_window.h"
#include "host/video.h"

namespace {

// Builds a float from its bit pattern, so that an expected value can be one step away from a round
// number: 0x3F800001 is the next float above 1.
float f32(u32 bits) { return std::bit_cast<float>(bits); }

// A window size with the viewport and the edges it must give. The shorter direction keeps -1 to 1
// and the other one is stretched.
struct ProjectionCase {
    u32 width, height;
    u32 viewport_width, viewport_height;
    float left, right, bottom, top;
};

}  // namespace

TEST(WindowPresentation, TheProjectionKeepsThePictureAspect) {
    // The picture is 640 by 474, so a 474 by 640 window needs a top of (640 / 474) * (640 / 474),
    // about 1.823. At 640 by 0 the height becomes 1, and the right edge is 640 * 474 / 640 = 474.
    const ProjectionCase cases[] = {
        // Exactly 640 x 474: the ratio equals the threshold, so the vertical branch runs.
        {640, 474, 640, 474, -1.0f, 1.0f, -f32(0x3F800001), f32(0x3F800001)},
        // Twice as wide: the picture fills the middle half.
        {1280, 474, 1280, 474, -f32(0x40000001), f32(0x40000001), -1.0f, 1.0f},
        {641, 474, 641, 474, -f32(0x3F803333), f32(0x3F803333), -1.0f, 1.0f},
        {474, 640, 474, 640, -1.0f, 1.0f, -f32(0x3FE95A5A), f32(0x3FE95A5A)},
        // No height is one line high; no width is one column wide.
        {640, 0, 640, 1, -474.0f, 474.0f, -1.0f, 1.0f},
        {0, 474, 1, 474, -1.0f, 1.0f, -640.0f, 640.0f},
        {0, 0, 1, 1, -1.0f, 1.0f, -f32(0x3FACD3B7), f32(0x3FACD3B7)},
    };
    for (const ProjectionCase& c : cases) {
        const VideoProjection p = video_projection(c.width, c.height);
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        EXPECT_EQ(p.viewport_width, c.viewport_width);
        EXPECT_EQ(p.viewport_height, c.viewport_height);
        EXPECT_EQ(p.left, c.left);
        EXPECT_EQ(p.right, c.right);
        EXPECT_EQ(p.bottom, c.bottom);
        EXPECT_EQ(p.top, c.top);
    }
}

// The line pitch is width + hskip in 32 bits, and s_max is width / pitch: 300 + 20 gives 320 and
// 0.9375. The height is cut to the whole lines that fit: 2048 pixels of 4 bytes take 8192 bytes,
// and a buffer of 640 * 474 * 4 bytes holds 148 such lines.
TEST(WindowPresentation, FramesUploadOnlyWhatThePixelBufferAndTextureHold) {
    struct Case {
        const char* what;
        u32 width, height, hskip, format, max_texture;
        FrameUpload expected;
    };
    const Case cases[] = {
        {"5551 picture", 320, 237, 0, 2, 2048, {true, 320, 237, 2, 1.0f}},
        {"8888 picture", 320, 240, 0, 3, 2048, {true, 320, 240, 4, 1.0f}},
        {"hskip outside the picture", 300, 240, 20, 2, 2048, {true, 320, 240, 2, 0.9375f}},
        {"the whole buffer", 640, 474, 0, 3, 2048, {true, 640, 474, 4, 1.0f}},
        {"more lines than the buffer", 640, 1000, 0, 3, 2048, {true, 640, 474, 4, 1.0f}},
        {"more lines than a texture", 16, 5000, 0, 2, 2048, {true, 16, 2048, 2, 1.0f}},
        {"widest line", 2048, 474, 0, 3, 2048, {true, 2048, 148, 4, 1.0f}},
        {"wider than a texture", 4096, 10, 0, 2, 2048, {false, 0, 0, 0, 1.0f}},
        // VI_WIDTH 320 below a width of 640: the u32 pitch is 320 and the line repeats.
        {"pitch below the width", 640, 240, 0xFFFFFEC0u, 2, 2048, {true, 320, 240, 2, 2.0f}},
        {"pitch of zero", 0, 240, 0, 2, 2048, {false, 0, 0, 0, 1.0f}},
        {"wrapping to zero", 16, 240, 0xFFFFFFF0u, 3, 2048, {false, 0, 0, 0, 1.0f}},
        {"a line longer than the buffer", 0x80000000u, 1, 0, 3, 0xFFFFFFFFu, {false, 0, 0, 2, 1.0f}},
        {"format 0", 320, 240, 0, 0, 2048, {false, 0, 0, 0, 1.0f}},
        {"format 1", 320, 240, 0, 1, 2048, {false, 0, 0, 0, 1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FrameUpload u = video_frame_upload(c.width, c.height, c.hskip, c.format, c.max_texture);
        EXPECT_EQ(u.draw, c.expected.draw);
        // With nothing to draw, the remaining members carry no meaning and are not compared.
        if (!u.draw) continue;
        EXPECT_EQ(u.texture_width, c.expected.texture_width);
        EXPECT_EQ(u.texture_height, c.expected.texture_height);
        EXPECT_EQ(u.bytes_per_pixel, c.expected.bytes_per_pixel);
        EXPECT_EQ(u.s_max, c.expected.s_max);
        // Widened to 64 bits first, so that an oversized result cannot wrap round and pass the
        // bound.
        EXPECT_LE(u64{u.texture_width} * u.texture_height * u.bytes_per_pixel, kFrameBufferBytes);
    }
}

TEST(WindowPresentation, TheTitleShowsTheRateOfEverySixtyFields) {
    // The build description names this test executable's level.
    const std::string level = std::getenv("ORVEX_LEVEL") ? std::getenv("ORVEX_LEVEL") : "sse2";
    // Any level other than the three named here is taken to be AVX.
    const std::string description = level == "sse2"    ? "x86_64/SSE2"
                                    : level == "ssse3" ? "x86_64/SSSE3"
                                    : level == "sse41" ? "x86_64/SSE4.1"
                                                       : "x86_64/AVX";
    auto window = std::make_unique<HostWindow>();
    window->last_time = 0xFFFFFF00u;  // the clock wraps during the first second
    char title[64] = "";

    // The first 59 fields leave the title alone. The 60th comes 1000 ms after last_time, which
    // gives 60.0 even though the clock has wrapped to 0x2E8 by then.
    for (u32 i = 0; i < 59; ++i) EXPECT_FALSE(video_count_fields(window.get(), 1, 0xFFFFFF00u + i, title, 64));
    ASSERT_TRUE(video_count_fields(window.get(), 1, 0xFFFFFF00u + 1000u, title, 64));
    EXPECT_EQ(std::string(title), "ORVEX [" + description + "] - 60.0 VI/s");

    // Several fields announced at once all count: 58 + 4 changes the title and leaves 2 towards the next.
    EXPECT_FALSE(video_count_fields(window.get(), 58, 0x100u, title, 64));
    // The time since the last title is 500 ms, and one full sixty in that time is 120.0 a second.
    // The 2 fields left over do not count towards this rate.
    ASSERT_TRUE(video_count_fields(window.get(), 4, 0xFFFFFF00u + 1500u, title, 64));
    EXPECT_EQ(std::string(title), "ORVEX [" + description + "] - 120.0 VI/s");
    EXPECT_EQ(window->frames, 2u);
    EXPECT_EQ(window->last_time, 0xFFFFFF00u + 1500u);

    // 120 fields in one second at once: one title, with both sixties counted.
    window->frames = 0;
    // Counting just one of the two sixties would give 60.0 here.
    ASSERT_TRUE(video_count_fields(window.get(), 120, 0xFFFFFF00u + 2500u, title, 64));
    EXPECT_EQ(std::string(title), "ORVEX [" + description + "] - 120.0 VI/s");
}

// The origin is a byte offset into RDRAM. From 0x7FF000 there are 0x1000 bytes left before the end
// at 0x800000, and an origin at or past the end copies nothing.
TEST(WindowPresentation, AFieldIsCopiedFromTheOriginAsFarAsRdramReaches) {
    struct Case {
        u32 origin;
        u32 copied;
    };
    // clang-format off
    const Case cases[] = {{0x100000, kFrameBufferBytes}, {kRdramSize - kFrameBufferBytes, kFrameBufferBytes},
                          {0x7FF000, 0x1000},           {0x800000, 0},
                          {0xFFFFFF, 0}};
    // clang-format on
    std::vector<u8> rdram(kRdramSize);
    // The odd multiplier gives each word its own value, so a copy taken from the wrong offset does
    // not compare equal.
    for (u32 i = 0; i < kRdramSize; i += 4) store_be32(rdram.data() + i, i * 2654435761u);
    for (const Case& c : cases) {
        auto window = std::make_unique<HostWindow>();  // no platform window: nothing to wake
        std::memset(window->pixels, 0xCD, kFrameBufferBytes);
        const VideoField field{rdram.data(), kRdramSize, c.origin, 320, 237, 0, FrameFormat::RGBA5551};
        // False means that the window is still open; a window that has quit returns true.
        EXPECT_FALSE(video_field_hand_over(window.get(), field));
        EXPECT_EQ(window->width, 320u);
        EXPECT_EQ(window->height, 237u);
        EXPECT_EQ(window->hskip, 0u);
        EXPECT_EQ(window->format, FrameFormat::RGBA5551);
        // The whole buffer is filled whatever the picture's size, as far as RDRAM reaches; past that the
        // buffer keeps its previous contents.
        if (c.copied) {
            EXPECT_EQ(std::memcmp(window->pixels, rdram.data() + c.origin, c.copied), 0) << c.origin;
        }
        // Runs zero times when the full buffer was copied. The ASSERT stops at the first wrong
        // byte instead of reporting a very long run of them.
        for (u32 i = c.copied; i < kFrameBufferBytes; ++i)
            ASSERT_EQ(window->pixels[i], 0xCD) << c.origin << " at " << i;
    }
}

// Once quit is set, the hand-over returns true before it touches the window: the pixels keep their
// fill, and the width and format stay as they were in a new HostWindow.
TEST(WindowPresentation, AClosedWindowTakesNothingFromTheField) {
    auto window = std::make_unique<HostWindow>();
    std::memset(window->pixels, 0xCD, kFrameBufferBytes);
    window->quit = true;
    std::vector<u8> rdram(kRdramSize, 0x11);
    EXPECT_TRUE(video_field_hand_over(window.get(), {rdram.data(), kRdramSize, 0, 320, 237, 0, FrameFormat::RGBA5551}));
    EXPECT_EQ(window->pixels[0], 0xCD);
    EXPECT_EQ(window->width, 0u);
    EXPECT_EQ(window->format, FrameFormat::NONE);
}
