// The two checksums of ROM identification.
#include <array>

#include "host/identify.h"

namespace {

// Computes a SHA-1 variant and a reflected CRC-32 over a whole buffer in memory. The digest runs
// full 64-byte blocks straight through compression, then feeds the tail, the 0x80 marker and the
// length byte by byte, which compresses whenever the fill position wraps. Padding writes no zeros
// of its own: it relies on compression leaving the block cleared. The CRC shares nothing with the
// digest and works from a table built at compile time.
constexpr u32 kSha1Initial[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};

// n must be 1 to 31: with 0 the right shift would be by 32, which is undefined for a u32.
constexpr u32 rotl(u32 v, int n) { return (v << n) | (v >> (32 - n)); }

void sha1_feed_byte(Sha1Context* context, u8 byte) {
    context->block[context->position] = byte;
    context->position = static_cast<u8>((context->position + 1) & 63);
    if (context->position == 0) sha1_compress_block(context);
}

}  // namespace

void sha1_compress_block(Sha1Context* context) {
    u32 w[80];
    for (int i = 0; i < 16; ++i) w[i] = load_be32(context->block + 4 * i);
    for (int i = 16; i < 80; ++i) w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);

    u32 a = context->state[0], b = context->state[1], c = context->state[2], d = context->state[3],
        e = context->state[4];
    for (int i = 0; i < 80; ++i) {
        u32 f, k;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        u32 t = rotl(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = rotl(b, 30);
        b = a;
        a = t;
    }
    context->state[0] += a;
    context->state[1] += b;
    context->state[2] += c;
    context->state[3] += d;
    context->state[4] += e;
    // The padding depends on this: bytes it skips over must already be zero, not left from the
    // previous block.
    std::memset(context->block, 0, sizeof context->block);
}

void sha1_digest(const u8* data, u64 length, u8 digest[kSha1DigestSize]) {
    Sha1Context context{};
    std::memcpy(context.state, kSha1Initial, sizeof kSha1Initial);

    // Whole blocks straight from the data, then the tail through the fill position.
    u64 offset = 0;
    // Subtracting cannot wrap, since offset never passes length. For 150 bytes this takes two
    // blocks and leaves a tail of 22.
    for (; length - offset >= 64; offset += 64) {
        std::memcpy(context.block, data + offset, 64);
        context.bit_count += 512;
        sha1_compress_block(&context);
    }
    for (; offset < length; ++offset) {
        context.bit_count += 8;
        sha1_feed_byte(&context, data[offset]);
    }

    sha1_feed_byte(&context, 0x80);
    // The length needs bytes 56 to 63. A 55-byte tail plus the marker ends at 56 and fits; a
    // 60-byte tail ends at 61, so this block is compressed and the length goes into a fresh zeroed
    // one.
    if (context.position > 56) {
        context.position = 0;
        sha1_compress_block(&context);
    }
    // The eighth length byte wraps the position to 0, and that compresses the last block.
    context.position = 56;
    // The length goes in least-significant byte first: the one place, with the output order below,
    // where this digest differs from standard SHA-1.
    for (int i = 0; i < 8; ++i) sha1_feed_byte(&context, static_cast<u8>(context.bit_count >> (8 * i)));

    // A state word 0x67452301 comes out as 01 23 45 67.
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<u8>(context.state[i] >> (8 * j));
}

int sha1_digest_matches(const u8* data, u64 length, const u8 expected[kSha1DigestSize]) {
    u8 digest[kSha1DigestSize];
    sha1_digest(data, length, digest);
    return std::memcmp(digest, expected, kSha1DigestSize) == 0 ? 1 : 0;
}

namespace {

// The reflected CRC-32 table of polynomial 0xEDB88320, eight shift steps per entry.
constexpr std::array<u32, 256> make_crc32_table() {
    std::array<u32, 256> table{};
    for (u32 n = 0; n < 256; ++n) {
        u32 c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<u32, 256> kCrc32Table = make_crc32_table();

}  // namespace

// Zero length never reads data and returns 0, the complement of the initial value.
u32 crc32_compute(const u8* data, u64 length) {
    u32 crc = 0xFFFFFFFFu;
    for (u64 i = 0; i < length; ++i) crc = kCrc32Table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}
