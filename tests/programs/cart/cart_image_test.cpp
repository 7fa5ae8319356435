/*
 * Builds cart images in memory and reads them back at fixed offsets: header fields from 0, the
 * boot block from 0x40 to 0xFFF and the program from 0x1000. The checksum function is pinned to a
 * published check value on its own, because the boot block test then uses it to judge the patched
 * block.
 */
#include <gtest/gtest.h>

#include "support/cart_builder.h"
#include "support/machine.h"

namespace {

// Needs four bytes from `at` onwards; nothing here checks the bound.
std::uint32_t be32(const std::vector<std::uint8_t>& image, std::size_t at) {
    return (std::uint32_t{image[at]} << 24) | (std::uint32_t{image[at + 1]} << 16) |
           (std::uint32_t{image[at + 2]} << 8) | image[at + 3];
}

}  // namespace

TEST(CartBuilder, Crc32MatchesTheStandardCheckValue) {
    const char* text = "123456789";
    EXPECT_EQ(cart_crc32(reinterpret_cast<const std::uint8_t*>(text), 9), 0xCBF43926u);
    EXPECT_EQ(cart_crc32(nullptr, 0), 0u);
}

TEST(CartBuilder, BootBlockIsPatchedToTheCommonBootChipCrc) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> boot_code;
    };
    // 0xFBC is the block's 0xFC0 bytes less four, the longest boot code accepted. One byte more,
    // 0xFBD, must throw.
    std::vector<std::uint8_t> full(0xFBC);
    for (std::size_t k = 0; k < full.size(); ++k) full[k] = static_cast<std::uint8_t>(k * 31 + 7);
    const Case cases[] = {
        {"the project's boot code", load_program("boot/cartboot")},
        {"no boot code", {}},
        {"a boot block filled up to the patch bytes", full},
        {"all ones", std::vector<std::uint8_t>(0x100, 0xFF)},
    };
    const std::vector<std::uint8_t> program = {0x08, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00};
    for (const Case& c : cases) {
        std::vector<std::uint8_t> image = cart_build(c.boot_code, program, 0x80000400, "ORVEX TEST");
        EXPECT_EQ(cart_crc32(image.data() + 0x40, 0xFC0), kCommonBootCodeCrc) << c.name;
        EXPECT_TRUE(std::equal(c.boot_code.begin(), c.boot_code.end(), image.begin() + 0x40)) << c.name;
    }
    EXPECT_THROW(cart_build(std::vector<std::uint8_t>(0xFBD), program, 0x80000400, "ORVEX TEST"),
                 std::invalid_argument);
}

TEST(CartBuilder, HeaderAndProgramPlacement) {
    const std::vector<std::uint8_t> program = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    std::vector<std::uint8_t> image = cart_build(program, 0x80000400, "SAVE TEST");
    ASSERT_EQ(image.size(), 0x101000u);
    EXPECT_EQ(be32(image, 0x00), 0x80371240u);
    EXPECT_EQ(be32(image, 0x08), 0x80000400u);
    EXPECT_EQ(std::string(image.begin() + 0x20, image.begin() + 0x34), "SAVE TEST           ");
    EXPECT_TRUE(std::equal(program.begin(), program.end(), image.begin() + 0x1000));
    // The byte just past the program must be zero.
    EXPECT_EQ(image[0x1000 + program.size()], 0);
}
