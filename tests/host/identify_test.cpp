/*
 * Checks how the host recognises images: SHA-1 in this system's byte order, CRC-32, the cartridge
 * table and its detection line, and the boot seed stored in a device's memory. The hashes are
 * compared with separate reference implementations, and the SHA-1 reference is itself compared
 * with the system's sha1sum, so a mistake in it does not go unnoticed. The seed tests mostly forge
 * the CRC of random boot code, run the detection on a device and read back the words it stored.
 */
#include "host/identify.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "host/host_fixtures.h"
#include "support/machine.h"

namespace {

// A plain SHA-1 written from the definition: the whole message padded up front, then block by block.
// `little_endian` selects this system's variant (length and digest words least-significant byte first).
std::array<u8, 20> reference_sha1(const std::vector<u8>& message, bool little_endian) {
    std::vector<u8> padded(message);
    // The 0x80 byte and the zeros leave room for the 8 length bytes at the end of a block: 55
    // bytes become 56 and one block is enough, while 56 become 57 and are filled up to 120, so the
    // length ends a second block.
    padded.push_back(0x80);
    while (padded.size() % 64 != 56) padded.push_back(0);
    const u64 bits = static_cast<u64>(message.size()) * 8;
    for (int i = 0; i < 8; ++i) padded.push_back(static_cast<u8>(bits >> (little_endian ? 8 * i : 56 - 8 * i)));

    u32 h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    auto rotl = [](u32 v, int n) { return (v << n) | (v >> (32 - n)); };
    for (size_t block = 0; block < padded.size(); block += 64) {
        u32 w[80];
        for (int t = 0; t < 16; ++t) {
            const u8* p = &padded[block + 4 * t];
            // Message words are read most-significant byte first in both forms; little_endian
            // changes only the length and the digest.
            w[t] = u32{p[0]} << 24 | u32{p[1]} << 16 | u32{p[2]} << 8 | p[3];
        }
        for (int t = 16; t < 80; ++t) w[t] = rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
        u32 a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
        for (int t = 0; t < 80; ++t) {
            static constexpr u32 k[4] = {0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC, 0xCA62C1D6};
            const u32 f = t < 20 ? (b & c) ^ (~b & d) : (t < 40 || t >= 60) ? b ^ c ^ d : (b & c) ^ (b & d) ^ (c & d);
            const u32 next = rotl(a, 5) + f + e + k[t / 20] + w[t];
            // The commas run left to right, so each variable takes its neighbour's old value
            // before that is overwritten.
            e = d, d = c, c = rotl(b, 30), b = a, a = next;
        }
        h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e;
    }
    std::array<u8, 20> digest;
    for (int i = 0; i < 20; ++i) {
        // For the first byte of a word the shift is 0 in the variant and 24 in the standard form,
        // so the same h[0] comes out with its bytes reversed.
        const int shift = little_endian ? 8 * (i % 4) : 24 - 8 * (i % 4);
        digest[i] = static_cast<u8>(h[i / 4] >> shift);
    }
    return digest;
}

std::string hex(const u8* bytes, size_t n) {
    std::string s;
    char buf[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, "%02x", bytes[i]);
        s += buf;
    }
    return s;
}

std::vector<u8> random_bytes(size_t n, u32 seed) {
    std::mt19937 random(seed);
    std::vector<u8> v(n);
    for (auto& b : v) b = static_cast<u8>(random());
    return v;
}

std::array<u8, 20> program_sha1(const std::vector<u8>& message) {
    std::array<u8, 20> digest;
    sha1_digest(message.data(), message.size(), digest.data());
    return digest;
}

}  // namespace

TEST(Sha1Variant, EmptyMessageIsTheStandardDigestWithEachWordReversed) {
    const auto digest = program_sha1({});
    EXPECT_EQ(hex(digest.data(), 20),
              "eea339da0d4b6b5eefbf553290186095"
              "0907d8af");
    EXPECT_EQ(sha1_digest_matches(nullptr, 0, digest.data()), 1);
    std::array<u8, 20> other = digest;
    // One flipped bit in the last byte: a comparison that stops before byte 19 would still report
    // a match.
    other[19] ^= 1;
    EXPECT_EQ(sha1_digest_matches(nullptr, 0, other.data()), 0);
}

TEST(Sha1Variant, ReferenceImplementationAgreesWithSha1sumInStandardForm) {
    // Anchors the test's reference: its standard form must give what the system's sha1sum gives.
    host_test::ScratchFolder folder;
    const std::vector<u8> data = random_bytes(1000, 7);
    folder.write("data.bin", data);
    FILE* pipe = popen(("sha1sum " + folder.file("data.bin")).c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[128] = {};
    ASSERT_NE(std::fgets(line, sizeof line, pipe), nullptr);
    pclose(pipe);
    const auto standard = reference_sha1(data, false);
    // sha1sum prints 40 hex digits before the file name, so only the first 40 characters are
    // compared.
    EXPECT_EQ(std::string(line, 40), hex(standard.data(), 20));
}

TEST(Sha1Variant, MatchesTheReferenceAcrossBlockBoundaries) {
    // 55/56: the 0x80 byte fills the block or spills the length into a second block; 63/64/65: a block
    // completes while feeding; the rest exercise several whole blocks and odd tails.
    for (size_t length : {1u, 3u, 55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 128u, 1984u, 4093u, 100000u}) {
        const std::vector<u8> data = random_bytes(length, static_cast<u32>(length));
        const auto expected = reference_sha1(data, true);
        EXPECT_EQ(hex(program_sha1(data).data(), 20), hex(expected.data(), 20)) << "length " << length;
        // The reference digest goes in here, not the program's own, so the matching function is
        // checked apart from sha1_digest.
        EXPECT_EQ(sha1_digest_matches(data.data(), data.size(), expected.data()), 1) << "length " << length;
    }
}

TEST(Crc32, CheckValueAndAgreementWithABitwiseReference) {
    const char* check = "123456789";
    // 0xCBF43926 is the well-known check value of the common CRC-32 for these nine characters; it
    // ties the result to the standard, while the lengths below tie it to cart_crc32.
    EXPECT_EQ(crc32_compute(reinterpret_cast<const u8*>(check), 9), 0xCBF43926u);
    EXPECT_EQ(crc32_compute(nullptr, 0), 0u);
    for (size_t length : {1u, 2u, 3008u, 4032u, 65537u}) {
        const std::vector<u8> data = random_bytes(length, static_cast<u32>(length) + 99);
        EXPECT_EQ(crc32_compute(data.data(), length), cart_crc32(data.data(), length)) << "length " << length;
    }
}

TEST(CartDatabase, BuiltInTableIsWellFormedAndSorted) {
    EXPECT_TRUE(host_cart_database_well_formed(CartDetectDatabase));
    // Strictly below 0 between neighbours means ascending order with no two equal rows side by
    // side.
    for (u32 i = 1; i < kCartDetectRows; ++i)
        EXPECT_LT(host_cart_detect_compare_ids(&CartDetectDatabase[i - 1], &CartDetectDatabase[i]), 0)
            << CartDetectDatabase[i].id;
}

TEST(CartDatabase, MalformedTablesAreRefused) {
    struct Case {
        const char* name;
        std::vector<CartDetectEntry> rows;
        bool well_formed;
    };
    // The first table is in descending order and still accepted, so order is not part of this
    // check; the second shows that equal ids are found even with a row between them and another
    // region.
    const Case cases[] = {
        {"distinct", {{"NBB", "E", "b"}, {"NAA", "E", "a"}}, true},
        {"duplicate ids apart in table order", {{"NAA", "E", "a"}, {"NBB", "E", "b"}, {"NAA", "J", "c"}}, false},
        {"two-character id", {{"NAA", "E", "a"}, {"NB", "E", "b"}}, false},
        {"four-character id", {{"NAAA", "E", "a"}}, false},
        {"empty id", {{"", "E", "a"}}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(host_cart_database_well_formed(c.rows), c.well_formed) << c.name;
}

TEST(CartDetection, PrintsTheFirstRowWhoseIdAndRegionMatch) {
    struct Case {
        const char* id;
        u8 region;
        size_t size;
        const char* expected;
    };
    const Case cases[] = {
        {"NSM", 'E', 0x1000, "Detected cart: NSM[EJP] - Super Mario\n"},
        {"NSM", 'U', 0x1000, ""},                                       // region not listed
        {"NSM", 0, 0x1000, "Detected cart: NSM[EJP] - Super Mario\n"},  // 0 is in every row's letters
        {"NSM", 'E', 63, ""},                                           // no complete header
        {"NSM", 'E', 64, "Detected cart: NSM[EJP] - Super Mario\n"},
        {"CFZ", 'J', 64, "Detected cart: CFZ[EJ] - F-Zero X\n"},                             // first row
        {"NZS", 'P', 64, "Detected cart: NZS[EJP] - The Legend of Zelda: Majora's Mask\n"},  // last row
        {"ZZZ", 'E', 64, ""},
    };
    for (const Case& c : cases) {
        std::vector<u8> image(c.size, 0x55);
        // Bytes 0x3B to 0x3D hold the id and 0x3E the region letter, inside the 64-byte header
        // that detection requires; the 63-byte image stays filler.
        if (c.size >= 64) {
            std::memcpy(&image[0x3B], c.id, 3);
            image[0x3E] = c.region;
        }
        testing::internal::CaptureStdout();
        host_print_cart_detection(image.data(), image.size());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.expected) << c.id << " " << int(c.region);
    }
}

TEST(PifIdentification, EveryImageIsReportedAsUnknown) {
    const std::vector<u8> image = random_bytes(1984, 3);
    testing::internal::CaptureStdout();
    // The name holds format directives on purpose: it must be printed as text, since using it as a
    // printf format would make printf look for arguments that were not passed.
    host_identify_pif_rom(image.data(), image.size(), "%s%n.bin");
    host_identify_dd_ipl(image.data(), image.size());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Unknown or corrupted PIFROM: %s%n.bin.\nInvalid SHA1 on DD IPL.\n");
}

TEST(CicSeed, EachBootChipGivesItsSeedAndRdramSizeWord) {
    struct Case {
        const char* chip;
        u32 crc;
        bool short_range;  // recognised over 0x40-0xBFF
        u32 seed;
        // The size word is 0x00800000, 8 MB, and its address depends on the chip: 0x318 for 6101,
        // 7102 and 6102, 0x3F0 for 6105, neither for the other three.
        u32 word_318;
        u32 word_3f0;
    };
    // clang-format off
    const Case cases[] = {
        {"6101", 0x6170A4A1, false, 0x00043F3F, 0x00800000, 0},
        {"7102", 0x009E9EA3, false, 0x00043F3F, 0x00800000, 0},
        {"6102", 0x90BB6CB5, false, 0x00003F3F, 0x00800000, 0},
        {"6103", 0x0B050EE0, false, 0x0000783F, 0, 0},
        {"6105", 0x98BC2C86, false, 0x0000913F, 0, 0x00800000},
        {"6106", 0xACC8580A, false, 0x0000853F, 0, 0},
        {"5101", 0x587BD543, true, 0x0000AC00, 0, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        std::vector<u8> cart = random_bytes(0x2000, c.crc);
        // The CRC is forged over the range the chip is recognised by, up to 0xC00 for 5101 and
        // 0x1000 for the others; forged over the other range, the image would not be recognised as
        // that chip.
        cart_forge_crc(cart, 0x40, c.short_range ? 0xC00 : 0x1000, 0x100, c.crc);
        // A new device for each chip, so a word stored by the case before cannot satisfy the
        // check.
        DevicePtr device = make_device();
        ASSERT_TRUE(host_detect_cic_seed(device.get(), cart.data(), cart.size(), false)) << c.chip;
        EXPECT_EQ(load_be32(&device->si.pif_ram[0x24]), c.seed) << c.chip;
        EXPECT_EQ(load_be32(&device->ri.rdram[0x318]), c.word_318) << c.chip;
        EXPECT_EQ(load_be32(&device->ri.rdram[0x3F0]), c.word_3f0) << c.chip;
    }
}

TEST(CicSeed, WithoutACartridgeThe64ddSeedOrNothing) {
    DevicePtr with_ipl = make_device();
    ASSERT_TRUE(host_detect_cic_seed(with_ipl.get(), nullptr, 0, true));
    EXPECT_EQ(load_be32(&with_ipl->si.pif_ram[0x24]), 0x0000DD00u);
    EXPECT_EQ(load_be32(&with_ipl->ri.rdram[0x318]), 0u);
    EXPECT_EQ(load_be32(&with_ipl->ri.rdram[0x3F0]), 0u);

    DevicePtr disk_only = make_device();
    // With neither a cartridge nor the 64DD flag the call still succeeds, and the PIF RAM stays
    // zero.
    ASSERT_TRUE(host_detect_cic_seed(disk_only.get(), nullptr, 0, false));
    for (u8 b : disk_only->si.pif_ram) EXPECT_EQ(b, 0);
}

TEST(CicSeed, ShortCartridgeCountsMissingBootCodeAsZeroWithoutReadingPastIt) {
    // The vector is exactly the image, so a read past its end is caught by the address sanitizer.
    std::vector<u8> cart = random_bytes(0x800, 11);
    // The image ends at 0x800, but the CRC is forged for the whole range to 0x1000 with zeros for
    // the missing bytes, so the expected seed comes out only if the detection counts them the same
    // way.
    cart_forge_crc(cart, 0x40, 0x1000, 0x400, kCommonBootCodeCrc);
    DevicePtr device = make_device();
    ASSERT_TRUE(host_detect_cic_seed(device.get(), cart.data(), cart.size(), false));
    EXPECT_EQ(load_be32(&device->si.pif_ram[0x24]), 0x00003F3Fu);

    std::vector<u8> header_only(0x20, 0);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(host_detect_cic_seed(device.get(), header_only.data(), header_only.size(), false));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unknown CIC type; is this a byte-swapped ROM?\n");
}

TEST(CicSeed, ByteSwappedBootCodeIsUnknown) {
    const std::vector<u8> cart = host_test::byte_swapped(host_test::make_cart(kCommonBootCodeCrc));
    DevicePtr device = make_device();
    testing::internal::CaptureStdout();
    // The last argument is true as in the 64DD case above, yet the call fails: a cartridge that is
    // present but unknown does not fall back to the 64DD seed.
    EXPECT_FALSE(host_detect_cic_seed(device.get(), cart.data(), cart.size(), true));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unknown CIC type; is this a byte-swapped ROM?\n");
    // A failed detection must not leave a seed behind.
    for (u8 b : device->si.pif_ram) EXPECT_EQ(b, 0);
}
