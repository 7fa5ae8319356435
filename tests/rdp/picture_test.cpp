// The picture list sent through the bus: every pixel as derived by hand, and the frame's CRC.
#include <gtest/gtest.h>

#include "rdp_fixture.h"
#include "rdp_picture.h"
#include "support/cart_builder.h"

TEST(RdpPicture, FillModeTrianglesDrawThePixelsTheirEdgesAndScissorsBound) {
    RdpMachine m;
    m.write_words(kRdpListAddress, kPictureList);
    m.announce(kRdpListAddress, kRdpListAddress + 4 * static_cast<u32>(kPictureList.size()));
    u32 red = 0, green = 0, wrong = 0;
    for (u32 y = 0; y < kPictureHeight; ++y) {
        for (u32 x = 0; x < kPictureWidth; ++x) {
            const u16 p = m.halfword(kPictureAddress + 2 * (y * kPictureWidth + x));
            red += p == kPictureRed;
            green += p == kPictureGreen;
            if (p != picture_pixel(x, y) && wrong++ < 10) ADD_FAILURE() << "pixel " << x << "," << y << " = " << p;
        }
    }
    EXPECT_EQ(red, 120u);
    EXPECT_EQ(green, 71u);
    EXPECT_EQ(cart_crc32(m.rdram() + kPictureAddress, kPictureWidth * kPictureHeight * 2), kPictureCrc);
    EXPECT_TRUE(m.raised(MiInterruptBit::DP));
}
