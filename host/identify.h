// ROM identification: the digest that recognises the PIF and 64DD IPL boot ROMs, the CRC-32 of a
// cartridge's boot code that tells its boot chip, the built-in cartridge database, and the boot chip's
// seed that the PIF boot code reads from PIF RAM.
#pragma once

#include <span>

#include "core/host_link.h"
#include "core/types.h"

// The working record of one digest.
struct Sha1Context {
    u32 state[5];
    u64 bit_count;
    u8 block[64];
    u8 position;  // fill position in the block, modulo 64
};

constexpr u32 kSha1DigestSize = 20;

// One row of `CartDetectDatabase`.
struct CartDetectEntry {
    const char* id;       // cartridge header bytes 0x3B-0x3D
    const char* regions;  // header byte 0x3E values under which the id is recognised
    const char* description;
};

constexpr u32 kCartDetectRows = 165;
extern const CartDetectEntry CartDetectDatabase[kCartDetectRows];

// host/identify_digest.cpp
void sha1_compress_block(Sha1Context* context);
// This system's digest: SHA-1 with the length appended least-significant byte first and the state words
// emitted least-significant byte first.
void sha1_digest(const u8* data, u64 length, u8 digest[kSha1DigestSize]);
int sha1_digest_matches(const u8* data, u64 length, const u8 expected[kSha1DigestSize]);
u32 crc32_compute(const u8* data, u64 length);

// host/identify.cpp
int host_cart_detect_compare_ids(const CartDetectEntry* a, const CartDetectEntry* b);
// True when every id is exactly three characters and no two are equal.
bool host_cart_database_well_formed(std::span<const CartDetectEntry> rows);
// The identification lines of start-up; informational only.
void host_identify_pif_rom(const u8* image, u64 size, const char* path);
void host_identify_dd_ipl(const u8* image, u64 size);
void host_print_cart_detection(const u8* image, u64 size);

// `host_detect_cic_seed`, which construction calls, is declared in core/host_link.h.
