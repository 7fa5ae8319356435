/*
 * Checks how physical addresses are resolved to memory map rows, and how word loads and stores
 * behave in RDRAM and in the gaps between regions. Each test builds its own device, so stores in
 * one cannot affect another. The address tests query the device's region tree directly, while the
 * access tests go through the bus functions and compare raw bytes. The last test walks the tree
 * itself, whose shape the lookups depend on.
 */
#include "core/bus.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/machine.h"

namespace {

// Maps the node found back to its table row by start address, which works only while no two rows
// share a start. -1 means that no region covers the address, -2 that the tree holds a region the
// table lacks.
int row_of(const Device* device, u32 address) {
    const RegionNode* node = bus_find_region(&device->regions, address);
    if (!node) return -1;
    for (u32 row = 0; row < kMemoryMapRows; ++row)
        if (MemoryMapTable[row].region.start == node->start) return static_cast<int>(row);
    return -2;
}

}  // namespace

TEST(Bus, EveryRowServesItsFirstAndLastWordAndNothingAround) {
    DevicePtr device = make_device();
    for (u32 row = 0; row < kMemoryMapRows; ++row) {
        const BusRegion& region = MemoryMapTable[row].region;
        // Lengths are in bytes, so the last word starts 4 before the end.
        u32 last = region.start + region.length - 4;
        EXPECT_EQ(row_of(device.get(), region.start), static_cast<int>(row)) << std::hex << region.start;
        EXPECT_EQ(row_of(device.get(), last), static_cast<int>(row)) << std::hex << last;
        // The words just outside a row belong to no row or to the neighbour that the map puts there.
        int below = row_of(device.get(), region.start - 4);
        int above = row_of(device.get(), region.start + region.length);
        // For a region starting at 0 the subtraction wraps to 0xFFFFFFFC, which is unmapped, so
        // the check still holds.
        EXPECT_NE(below, static_cast<int>(row));
        EXPECT_NE(above, static_cast<int>(row));
    }
}

TEST(Bus, AddressToRowTable) {
    DevicePtr device = make_device();
    struct Case {
        u32 address;
        int row;
    };
    // Rows are indexes into MemoryMapTable, so reordering it changes these numbers. Many cases
    // straddle an edge: 0x0404001C is the last word of row 6 and 0x04040020 is unmapped, while
    // rows 9 and 16 meet without a gap at 0x08010004.
    const Case cases[] = {
        {0x00800000, -1}, {0x03EFFFFC, -1}, {0x03F00024, 13}, {0x03F00028, -1}, {0x03F80000, -1}, {0x04000000, 15},
        {0x04001FFC, 15}, {0x04002000, -1}, {0x04040000, 6},  {0x0404001C, 6},  {0x04040020, -1}, {0x04080000, 14},
        {0x04080004, 14}, {0x04080008, -1}, {0x04100000, 1},  {0x04300000, 2},  {0x04300010, -1}, {0x04400034, 7},
        {0x04400038, -1}, {0x04500014, 0},  {0x04500018, -1}, {0x04600000, 3},  {0x046FFFFC, 3},  {0x04700000, 4},
        {0x0470001C, 4},  {0x04700020, -1}, {0x04800018, 5},  {0x0480001C, -1}, {0x05000000, 10}, {0x050005BC, 10},
        {0x050005C0, -1}, {0x06000000, 11}, {0x063FFFFC, 11}, {0x06400000, -1}, {0x07FFFFFC, -1}, {0x08000000, 9},
        {0x08010000, 9},  {0x08010004, 16}, {0x0FFFFFFC, 16}, {0x10000000, 8},  {0x1FBFFFFC, 8},  {0x1FC00000, 12},
        {0x1FC007FC, 12}, {0x1FC00800, -1}, {0xFFFFFFFC, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(row_of(device.get(), c.address), c.row) << std::hex << c.address;
}

TEST(Bus, RdramWordsAreBigEndian) {
    DevicePtr device = make_device();
    u8* rdram = device->ri.rdram;
    rdram[0] = 0x12, rdram[1] = 0x34, rdram[2] = 0x56, rdram[3] = 0x78;
    std::memcpy(rdram + 0x7FFFFC, "\xCA\xFE\xBA\xBE", 4);
    u32 word = 1;
    EXPECT_EQ(bus_load_word(device.get(), 0x00000000, &word), 0);
    EXPECT_EQ(word, 0x12345678u);
    bus_load_word(device.get(), 0x007FFFFC, &word);
    EXPECT_EQ(word, 0xCAFEBABEu);
    // Reset to non-zero, so that the zero expected below can only come from the load.
    word = 1;
    EXPECT_EQ(bus_load_word(device.get(), 0x00800000, &word), 0);
    EXPECT_EQ(word, 0u);

    bus_store_word(device.get(), 0x40, 0xA1B2C3D4);
    EXPECT_EQ(std::memcmp(rdram + 0x40, "\xA1\xB2\xC3\xD4", 4), 0);
}

TEST(Bus, MaskedStoreChangesOnlyTheSelectedBytes) {
    DevicePtr device = make_device();
    u8* rdram = device->ri.rdram;
    std::memcpy(rdram + 0x100, "\x11\x22\x33\x44", 4);
    // Mask 0x0000FF00 selects bits 15-8, the third byte in big-endian order, so only 0x33 at 0x102
    // becomes 0x12.
    bus_store_word_masked(device.get(), 0x100, 0x00001200, 0x0000FF00);
    EXPECT_EQ(std::memcmp(rdram + 0x100, "\x11\x22\x12\x44", 4), 0);
    // The data beyond the mask never reaches memory.
    bus_store_word_masked(device.get(), 0x100, 0xFFFFFFFF, 0xFF000000);
    EXPECT_EQ(std::memcmp(rdram + 0x100, "\xFF\x22\x12\x44", 4), 0);
}

TEST(Bus, UnmappedReadsGiveZeroAndWritesAreDropped) {
    DevicePtr device = make_device();
    // A byte copy of the whole Device, compared after the loop, catches a stray write to any of
    // its fields, by the loads as well as the stores.
    std::vector<u8> before(reinterpret_cast<u8*>(device.get()), reinterpret_cast<u8*>(device.get()) + sizeof(Device));
    for (u32 address : {0x00800000u, 0x03F00028u, 0x1FC00800u, 0xFFFFFFFCu}) {
        u32 word = 0xDEADBEEF;
        EXPECT_EQ(bus_load_word(device.get(), address, &word), 0);
        EXPECT_EQ(word, 0u);
        EXPECT_EQ(bus_store_word(device.get(), address, 0x12345678), 0);
    }
    EXPECT_EQ(std::memcmp(before.data(), device.get(), sizeof(Device)), 0);
}

TEST(Bus, AnUnalignedAddressAtTheEndOfRdramStaysInsideIt) {
    DevicePtr device = make_device();
    // Four bytes written from 0x7FFFFF would run three past the end of RDRAM; the copy of si shows
    // whether any landed there.
    std::vector<u8> next(reinterpret_cast<u8*>(&device->si), reinterpret_cast<u8*>(&device->si) + sizeof(SiDevice));
    // The low two address bits are dropped: 0x7FFFFF becomes 0x7FFFFC, and the load from 0x7FFFFE
    // below reaches the same word.
    bus_store_word(device.get(), 0x007FFFFF, 0x01020304);
    EXPECT_EQ(std::memcmp(device->ri.rdram + 0x7FFFFC, "\x01\x02\x03\x04", 4), 0);
    EXPECT_EQ(std::memcmp(next.data(), &device->si, sizeof(SiDevice)), 0);
    u32 word = 0;
    bus_load_word(device.get(), 0x007FFFFE, &word);
    EXPECT_EQ(word, 0x01020304u);
}

TEST(RegionTree, IsAValidRedBlackTreeAndRefusesAnEighteenthRegion) {
    DevicePtr device = make_device();
    RegionTree& tree = device->regions;
    EXPECT_EQ(tree.root->colour, 0u);
    EXPECT_EQ(tree.next_free, kMemoryMapRows + 1);
    // Every path from the root to nil has the same number of black nodes and no red node has a red child.
    int black_height = -1;
    // Depth-first walk with an explicit stack; each entry carries the number of black nodes above
    // its node.
    std::vector<std::pair<const RegionNode*, int>> stack{{tree.root, 0}};
    while (!stack.empty()) {
        auto [node, blacks] = stack.back();
        stack.pop_back();
        // nil is a shared sentinel recognised by its address, and the walk must stop there instead
        // of following its links.
        if (node == tree.nil) {
            // The first path to reach nil sets the reference count; -1 marks it unset, since a
            // real count is never negative.
            if (black_height < 0) black_height = blacks;
            EXPECT_EQ(blacks, black_height);
            continue;
        }
        // Colour 1 is red and 0 black. nil must be black too, or a red node without children would
        // fail here.
        if (node->colour == 1) {
            EXPECT_EQ(node->left->colour, 0u);
            EXPECT_EQ(node->right->colour, 0u);
        }
        int below = blacks + (node->colour == 0 ? 1 : 0);
        stack.push_back({node->left, below});
        stack.push_back({node->right, below});
    }
    // With every row already inserted, one more insertion has to report false.
    EXPECT_FALSE(region_tree_insert(&tree, MemoryMapTable[0].region, nullptr));
}
