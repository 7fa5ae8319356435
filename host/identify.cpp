// What start-up recognises in its images and prints about them, and the boot chip's seed.
#include "host/identify.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/bus.h"
#include "core/device.h"

namespace {

// The expected digests of the good boot ROMs. Each is this system's SHA-1 variant of the genuine image.
// No genuine image was at hand when the table was written, so these stay as named placeholders that match
// no image: every PIF ROM is reported as unknown and every 64DD IPL as having a bad digest.
// Todo: verify against genuine images and fill in.
constexpr u8 kDigestUnknown[kSha1DigestSize] = {};
constexpr const u8* kPifDigestNtscU = kDigestUnknown;
constexpr const u8* kPifDigestNtscJ = kDigestUnknown;
constexpr const u8* kPifDigestPal = kDigestUnknown;
constexpr const u8* kDdIplDigest = kDigestUnknown;

// The boot chips a cartridge can carry, recognised by the CRC-32 of its boot code, and the seed the PIF
// boot code expects from each. The CRCs are those of the boot code each chip accepts; the 6102 row
// (shared with the 7101) is verified against every cartridge of the conformance set. The 5101 alone is
// recognised over the shorter range 0x40-0xBFF, and that test comes first.
struct BootChip {
    const char* name;
    u32 boot_code_end;  // exclusive end of the checked range, from 0x40
    u32 crc;
    u32 seed;
};

constexpr u32 kBootCodeStart = 0x40;
constexpr u32 kBootCodeEnd = 0x1000;
constexpr u32 kShortBootCodeEnd = 0xC00;

// clang-format off
constexpr BootChip kBootChips[] = {
    {"5101", kShortBootCodeEnd, 0x587BD543, 0x0000AC00},
    {"6101", kBootCodeEnd, 0x6170A4A1, 0x00043F3F},
    {"7102", kBootCodeEnd, 0x009E9EA3, 0x00043F3F},
    {"6102/7101", kBootCodeEnd, 0x90BB6CB5, 0x00003F3F},
    {"6103/7103", kBootCodeEnd, 0x0B050EE0, 0x0000783F},
    {"6105/7105", kBootCodeEnd, 0x98BC2C86, 0x0000913F},
    {"6106/7106", kBootCodeEnd, 0xACC8580A, 0x0000853F},
};
// clang-format on

// The seed of the 64DD's boot chip, used when the IPL ROM is present and no cartridge is.
constexpr u32 kDdSeed = 0x0000DD00;

// Seeds whose low 16 bits carry one of these markers expect the RDRAM size word at the paired address
// before the boot code runs. Compared as written, the first marker matches three rows above (6101, 7102
// and 6102/7101).
constexpr u16 kRdramSizeMarkerLow = 0x3F3F;
constexpr u32 kRdramSizeAddressLow = 0x318;
constexpr u16 kRdramSizeMarkerHigh = 0x913F;
constexpr u32 kRdramSizeAddressHigh = 0x3F0;
constexpr u32 kRdramSizeWord = 0x00800000;  // 8 MB

// Header fields of a cartridge image.
constexpr u32 kHeaderIdOffset = 0x3B;
constexpr u32 kHeaderRegionOffset = 0x3E;
constexpr u64 kHeaderSize = 64;

}  // namespace

int host_cart_detect_compare_ids(const CartDetectEntry* a, const CartDetectEntry* b) {
    return std::strcmp(a->id, b->id);
}

bool host_cart_database_well_formed(std::span<const CartDetectEntry> rows) {
    std::vector<CartDetectEntry> sorted(rows.begin(), rows.end());
    std::sort(sorted.begin(), sorted.end(), [](const CartDetectEntry& a, const CartDetectEntry& b) {
        return host_cart_detect_compare_ids(&a, &b) < 0;
    });
    for (size_t i = 0; i < sorted.size(); ++i) {
        if (std::strlen(sorted[i].id) != 3) return false;
        if (i > 0 && host_cart_detect_compare_ids(&sorted[i - 1], &sorted[i]) == 0) return false;
    }
    return true;
}

void host_identify_pif_rom(const u8* image, u64 size, const char* path) {
    if (sha1_digest_matches(image, size, kPifDigestNtscU))
        std::printf("Using NTSC-U PIFROM\n");
    else if (sha1_digest_matches(image, size, kPifDigestNtscJ))
        std::printf("Using NTSC-J PIFROM\n");
    else if (sha1_digest_matches(image, size, kPifDigestPal))
        std::printf("Using PAL PIFROM\n");
    else
        std::printf("Unknown or corrupted PIFROM: %s.\n", path);
}

void host_identify_dd_ipl(const u8* image, u64 size) {
    if (!sha1_digest_matches(image, size, kDdIplDigest)) std::printf("Invalid SHA1 on DD IPL.\n");
}

void host_print_cart_detection(const u8* image, u64 size) {
    if (size < kHeaderSize) return;
    const u8* id = image + kHeaderIdOffset;
    const u8 region = image[kHeaderRegionOffset];
    for (const CartDetectEntry& row : CartDetectDatabase) {
        if (std::memcmp(row.id, id, 3) != 0) continue;
        // A region byte of 0 is found in every row: it matches the terminator of the region letters.
        if (region != 0 && !std::strchr(row.regions, region)) continue;
        std::printf("Detected cart: %s[%s] - %s\n", row.id, row.regions, row.description);
        return;
    }
}

namespace {

// CRC-32 of the cartridge bytes from 0x40 up to `end`; bytes past the image's end count as zero.
u32 boot_code_crc(const u8* cart, u64 cart_size, u32 end) {
    u8 code[kBootCodeEnd - kBootCodeStart] = {};
    if (cart_size > kBootCodeStart)
        std::memcpy(code, cart + kBootCodeStart, std::min<u64>(cart_size, end) - kBootCodeStart);
    return crc32_compute(code, end - kBootCodeStart);
}

const BootChip* find_boot_chip(u32 boot_code_end, u32 crc) {
    for (const BootChip& row : kBootChips)
        if (row.boot_code_end == boot_code_end && row.crc == crc) return &row;
    return nullptr;
}

}  // namespace

bool host_detect_cic_seed(Device* device, const u8* cart, u64 cart_size, bool have_dd_ipl) {
    u32 seed;
    if (cart) {
        const u32 crc_long = boot_code_crc(cart, cart_size, kBootCodeEnd);
        const u32 crc_short = boot_code_crc(cart, cart_size, kShortBootCodeEnd);
        // The short-range row is tested first.
        const BootChip* chip = find_boot_chip(kShortBootCodeEnd, crc_short);
        if (!chip) chip = find_boot_chip(kBootCodeEnd, crc_long);
        if (!chip) {
            std::printf("Unknown CIC type; is this a byte-swapped ROM?\n");
            return false;
        }
        seed = chip->seed;
    } else if (have_dd_ipl) {
        seed = kDdSeed;
    } else {
        return true;  // a disk image alone: the seed bytes stay zero
    }

    pif_ram_store_seed(&device->si, seed);

    const u16 marker = static_cast<u16>(seed);
    if (marker == kRdramSizeMarkerLow) bus_store_word(device, kRdramSizeAddressLow, kRdramSizeWord);
    if (marker == kRdramSizeMarkerHigh) bus_store_word(device, kRdramSizeAddressHigh, kRdramSizeWord);
    return true;
}
