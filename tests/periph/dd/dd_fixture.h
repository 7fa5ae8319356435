// The 64DD's test images and a machine that drives the drive through the bus.
//
// The full-size disk is an image of the whole 70,627,520 bytes that holds pseudo-random bytes only over
// the sectors the tests read and zeros elsewhere: in memory an anonymous mapping (its untouched pages
// cost nothing), on disk a sparse file. The short disk is a heap image that ends inside the first block
// of track 158, so the sanitizer build sees any read past its end.
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "core/mi.h"
#include "periph/dd/dd.h"
#include "support/machine.h"

namespace dd_test {

constexpr u32 DD_DATA = 0x05000500;
constexpr u32 DD_STATUS = 0x05000508;  // read: status; write: command
constexpr u32 DD_TRACK = 0x0500050C;
constexpr u32 DD_BM = 0x05000510;
constexpr u32 DD_COUNTER = 0x0500051C;
constexpr u32 DD_HARD_RESET = 0x05000520;
constexpr u32 PI_DRAM_ADDR = 0x04600000;
constexpr u32 PI_CART_ADDR = 0x04600004;
constexpr u32 PI_RD_LEN = 0x04600008;
constexpr u32 PI_WR_LEN = 0x0460000C;
constexpr u32 PI_STATUS = 0x04600010;

// Where the tests read: both blocks of track 0, block 0 of track 158 and the last sector of the disk.
constexpr u32 kTrack158 = 0x5F15E0;
constexpr u32 kTrack158Sector = 216;
constexpr u32 kBlockBytes158 = 85 * kTrack158Sector;  // 18,360
constexpr u32 kLastSector = 0x435B050;
struct DiskRange {
    u64 at, size;
};
constexpr DiskRange kDiskRangesRead[] = {
    {0, 2 * 85 * 232}, {kTrack158, kBlockBytes158}, {kLastSector, kDdDiskImageSize - kLastSector}};

// The pseudo-random byte the test disks hold at `offset`.
inline u8 disk_byte(u64 offset) {
    u64 x = (offset + 1) * 0x9E3779B97F4A7C15ull;
    x ^= x >> 29;
    x *= 0xBF58476D1CE4E5B9ull;
    return static_cast<u8>(x >> 56);
}
inline std::vector<u8> disk_bytes(u64 at, u64 size) {
    std::vector<u8> bytes(size);
    for (u64 i = 0; i < size; ++i) bytes[i] = disk_byte(at + i);
    return bytes;
}

// The full-size disk in memory.
class FullDisk {
public:
    FullDisk();
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
    std::span<const u8> bytes() const { return {data_, kDdDiskImageSize}; }

private:
    u8* data_;
};

// The short disk: the full disk's bytes up to `size`.
std::vector<u8> short_disk(u64 size);
constexpr u64 kShortDiskSize = kTrack158 + kTrack158Sector + 84;  // ends inside sector 1 of track 158

// Writes the full-size disk as a sparse file, or its first `size` bytes.
void write_disk_file(const std::string& path, u64 size = kDdDiskImageSize);

std::tm clock_2016_04_23_170509();

struct DdMachine : BusMachine {
    explicit DdMachine(std::span<const u8> disk, std::span<const u8> ipl = {});

    DdDevice& dd() const { return d->dd; }
    u32 status() const { return load(DD_STATUS); }
    u32 counter() const { return dd().regs[DdReg::SECTOR_COUNTER]; }
    u32 bm() const { return dd().regs[DdReg::BM_CONTROL]; }
    bool line() const { return (vr4300_cause(&d->vr4300) & kCauseDdLine) != 0; }
    std::vector<u8> buffer(u32 size) const { return {dd().sector_buffer, dd().sector_buffer + size}; }

    void command(u32 command) const { store(DD_STATUS, command); }
    void control(u32 value) const { store(DD_BM, value); }
    // A seek for read (or write) to the track register value `track`, then the acknowledge.
    void seek(u32 track, bool write = false) const;
    // A PI DMA of `length` bytes from `cart_addr` into RDRAM at `dram`, CART_ADDR written first as a game
    // does, run until the PI's countdown expires.
    void dma(u32 cart_addr, u32 dram, u32 length) const;
};

// The bytes of the machine record that follow the sector buffer.
std::vector<u8> after_sector_buffer(const Device* d);

}  // namespace dd_test
