// The drive never reads outside its disk image nor writes outside its sector buffer and RDRAM, whatever
// track, counter and DMA length the game chooses. Run on the full-size disk, on a short heap image
// (which the sanitizer build watches) and without a disk.
#include <cstring>

#include "periph/dd/dd_fixture.h"

using namespace dd_test;

namespace {

// The image is mapped and filled on the first call and lives until the process ends, so spans
// taken from it stay valid in later tests.
const FullDisk& full_disk() {
    static const FullDisk disk;
    return disk;
}

const std::vector<u8>& short_image() {
    static const std::vector<u8> image = short_disk(kShortDiskSize);
    return image;
}

struct Image {
    const char* name;
    std::span<const u8> bytes;
};

// An empty span stands for no disk: DdMachine turns it into a null image pointer. The other two
// spans point into function statics, so they outlive the vector returned here.
std::vector<Image> images() { return {{"full", full_disk().bytes()}, {"short", short_image()}, {"none", {}}}; }

}  // namespace

TEST(DdBounds, SectorsPastTheImageReadAsZeros) {
    struct Case {
        u32 track;
        u32 control;  // the start, with its block select
        u32 size;     // the zone's sector size
    };
    // These sectors lie past even the full image, which ends at 0x435B0C0: track 0x0FFF starts at
    // 0x5FB1EE0 and track 0x1FFF at 0x78607C0. All three images must therefore give the same
    // zeros.
    const Case cases[] = {{0x0FFF, 0x80000000, 128}, {0x0FFF, 0x805A0000, 128}, {0x1FFF, 0x805A0000, 112}};
    for (const Image& image : images()) {
        for (const Case& c : cases) {
            DdMachine m(image.bytes);
            m.seek(c.track);
            // The fill comes before the start, so that zeros written by the step can be told from
            // bytes left alone beyond the sector size.
            std::memset(m.dd().sector_buffer, 0xEE, kDdSectorBufferSize);
            // The comparison with this snapshot works because the state a start does change, such
            // as the counter and the interrupt line, lies ahead of the buffer in Device.
            const std::vector<u8> rest = after_sector_buffer(m.d);
            m.control(c.control);
            std::vector<u8> expected(kDdSectorBufferSize, 0xEE);
            std::fill_n(expected.begin(), c.size, u8{0});
            EXPECT_EQ(m.buffer(kDdSectorBufferSize), expected) << image.name << " " << std::hex << c.track;
            EXPECT_EQ(m.counter(), 1u);
            EXPECT_TRUE(after_sector_buffer(m.d) == rest) << image.name << " " << std::hex << c.track;
        }
    }
}

// The image ends 216 + 84 bytes into track 158. The start buffers sector 0 whole; the first DMA
// copies it out and its step buffers sector 1, 84 real bytes and 132 zeros; the second DMA's step
// buffers sector 2, wholly past the end.
TEST(DdBounds, ASectorAcrossTheEndOfAShortImageKeepsItsBytesInsideAndZerosBeyond) {
    DdMachine m(short_image());
    m.seek(158);
    m.control(DdBmControl::START);
    EXPECT_EQ(m.buffer(kTrack158Sector), disk_bytes(kTrack158, kTrack158Sector));
    m.dma(kDdSectorBufferAddress, 0, kTrack158Sector);
    std::vector<u8> partial = disk_bytes(kTrack158 + kTrack158Sector, 84);
    partial.resize(kTrack158Sector, 0);
    EXPECT_EQ(m.buffer(kTrack158Sector), partial);
    m.dma(kDdSectorBufferAddress, 0, kTrack158Sector);
    EXPECT_EQ(m.buffer(kTrack158Sector), std::vector<u8>(kTrack158Sector, 0));
    EXPECT_EQ(m.counter(), 3u) << "the counter goes on as over data";
    EXPECT_EQ(m.status(), 0x45000000u);
}

// Counter 84 in block 1 is sector 85 + 84 = 169 of the track, its last, and the step goes on to
// 85. From 85 the counter advances with nothing buffered, and at 89 and above it stays put.
TEST(DdBounds, EveryCounterTheGameWritesIsSafe) {
    struct Case {
        u32 track;
        u32 counter;  // written before a start that keeps block and counter
        u32 block;
        u32 after;
        u64 sector_at;  // where the buffered sector lies; 0 when nothing is buffered
        u32 size;
    };
    // clang-format off
    const Case cases[] = {
        {0x1496, 84, 1, 85, kLastSector, 112},  // the last sector of the disk
        {0x1FFF, 84, 1, 85, 0x78607C0 + 169 * 112, 112},
        {158, 85, 0, 86, 0, 0}, {158, 89, 0, 89, 0, 0},
        {158, 90, 0, 90, 0, 0}, {158, 0x7FFFFFFF, 1, 0x7FFFFFFF, 0, 0}, {158, 0xFFFFFFFF, 1, 0xFFFFFFFF, 0, 0},
    };
    // clang-format on
    for (const Image& image : images()) {
        for (const Case& c : cases) {
            DdMachine m(image.bytes);
            m.seek(c.track);
            m.control(c.block ? DdBmControl::SELECT_BLOCK_1 : DdBmControl::SELECT_BLOCK_0);
            m.store(DD_COUNTER, c.counter);
            std::memset(m.dd().sector_buffer, 0xEE, kDdSectorBufferSize);
            const std::vector<u8> rest = after_sector_buffer(m.d);
            m.control(DdBmControl::START | 0x00010000);
            EXPECT_EQ(m.counter(), c.after) << image.name << " counter " << c.counter;
            EXPECT_TRUE(m.line()) << "every step raises the interrupt";
            std::vector<u8> expected(kDdSectorBufferSize, 0xEE);
            // The sector at 0x435B050 is data on the full disk and zeros on the other two images.
            // With size 0 the loop does not run, and the whole buffer must keep its 0xEE.
            for (u32 i = 0; i < c.size; ++i) {
                const u64 at = c.sector_at + i;
                expected[i] = at < image.bytes.size() ? image.bytes[at] : 0;
            }
            EXPECT_EQ(m.buffer(kDdSectorBufferSize), expected) << image.name << " counter " << c.counter;
            EXPECT_TRUE(after_sector_buffer(m.d) == rest) << image.name << " counter " << c.counter;
        }
    }
}

TEST(DdBounds, BufferDmasStopAtTheSectorBufferAndAtTheEndOfRdram) {
    struct Case {
        u32 cart_addr;
        u32 dram;
        u32 length;
        u32 written;  // bytes from `dram` that the DMA writes
    };
    const Case cases[] = {
        {kDdSectorBufferAddress, 0x1000, 1024, 232},  // one sector, the next 792 bytes untouched
        {kDdSectorBufferAddress, 0x7FFFF8, 1024, 8},
        {kDdC2Address, 0x7FFFF8, 1024, 8},
    };
    for (const Image& image : images()) {
        for (const Case& c : cases) {
            DdMachine m(image.bytes);
            m.seek(0);
            m.control(DdBmControl::START);
            // Copied before the DMA, whose step replaces the buffer with the next sector.
            const std::vector<u8> sector = m.buffer(kDdSectorBufferSize);
            // At 0x7FFFF8 just 8 bytes of RDRAM remain, so the fill and the comparison are cut to
            // 8 and stay off the fields behind RDRAM.
            const u32 span = std::min(c.length, kRdramSize - c.dram);
            std::memset(m.rdram() + c.dram, 0xEE, span);
            const u8* rdram_end = m.rdram() + kRdramSize;
            const u8* end = reinterpret_cast<const u8*>(m.d) + sizeof(Device);
            const std::vector<u8> after_rdram(rdram_end, end);
            m.dma(c.cart_addr, c.dram, c.length);
            std::vector<u8> expected(span, 0xEE);
            for (u32 i = 0; i < c.written; ++i) expected[i] = c.cart_addr == kDdC2Address ? 0 : sector[i];
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), m.rdram() + c.dram))
                << image.name << " " << std::hex << c.cart_addr << " to " << c.dram;
            EXPECT_TRUE(std::vector<u8>(rdram_end, end) == after_rdram) << image.name;
            EXPECT_EQ(m.counter(), 2u) << "the DMA's step buffered the next sector";
        }
    }
}
