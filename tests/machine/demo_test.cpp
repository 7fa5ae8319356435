// The demo cartridge on the open boot ROM, headless: the picture moves, the controller bar and the
// square follow controller 1, and the AI is kept playing the tone.
#include <gtest/gtest.h>

#include "support/files.h"
#include "support/frame_reader.h"
#include "support/machine.h"

namespace {

const u8* pixel(const Frame& f, u32 x, u32 y) { return &f.rgb[(size_t{y} * f.width + x) * 3]; }
bool white(const u8* p) { return p[0] == 0xFF && p[1] == 0xFF && p[2] == 0xFF; }

// The 32 bits the bar shows: one cell of 10 pixels per bit, most significant first.
u32 bar_word(const Frame& f) {
    u32 word = 0;
    for (u32 cell = 0; cell < 32; ++cell) word = (word << 1) | (white(pixel(f, cell * 10 + 5, 4)) ? 1u : 0u);
    return word;
}

u32 white_pixels_below_bar(const Frame& f) {
    u32 n = 0;
    for (u32 y = 8; y < f.height; ++y)
        for (u32 x = 0; x < f.width; ++x) n += white(pixel(f, x, y)) ? 1 : 0;
    return n;
}

}  // namespace

TEST(DemoCartridge, MovesItsPictureFollowsControllerOneAndFeedsTheAudioInterface) {
    const std::vector<u8> boot = load_program("boot/bootrom");
    std::vector<u8> cart = read_file(ORVEX_DEMO_CART);
    ASSERT_FALSE(cart.empty()) << ORVEX_DEMO_CART;
    MappedFile pif{const_cast<u8*>(boot.data()), boot.size(), nullptr, -1};
    FrameReader reader;
    MachineConfig config = reader.with_window(headless_config());
    config.pif_rom = &pif;
    config.cart_rom = cart.data();
    config.cart_size = cart.size();
    DevicePtr device = make_device(config);

    const Frame first = reader.run(device.get(), 12);
    ASSERT_EQ(first.width, 320u);
    ASSERT_EQ(first.height, 237u);
    EXPECT_EQ(bar_word(first), 0u) << "nothing pressed";
    EXPECT_EQ(white_pixels_below_bar(first), 0u) << "the square is yellow";
    const Frame next = reader.run(device.get(), 1);
    EXPECT_NE(std::vector<u8>(first.rgb.begin() + 320 * 3 * 8, first.rgb.end()),
              std::vector<u8>(next.rgb.begin() + 320 * 3 * 8, next.rgb.end()))
        << "the picture moves from field to field";

    device->si.input = ControllerInputState{0x80, 0x00, 0, 38};  // A, half tilt up, as the keyboard sets it
    const Frame pressed = reader.run(device.get(), 3);
    EXPECT_EQ(bar_word(pressed), 0x80000026u);
    EXPECT_EQ(white_pixels_below_bar(pressed), 16u * 16u) << "the square turns white while A is held";

    EXPECT_EQ(device->ai.registers[AiReg::DACRATE], 1521u);
    EXPECT_GT(device->ai.queue_count, 0u) << "the tone keeps playing";
}
