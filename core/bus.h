// The bus: RDRAM and the memory-mapped regions of the console.
//
// A physical address at or below 0x007FFFFF is RDRAM and is accessed directly, one comparison. Any other
// address is looked up in a red-black tree of the 17 regions of `MemoryMapTable`; the region's handler is
// called with the component record it serves and the full physical address. Handlers return 0 on success.
// Writes arrive already ANDed with their byte-lane mask, so a handler keeping a register stores
// data | (register & ~mask).
#pragma once

#include "core/types.h"

using RegionReadFn = int (*)(void* record, u32 address, u32* word);
using RegionWriteFn = int (*)(void* record, u32 address, u32 data, u32 mask);

struct BusRegion {
    RegionReadFn read;
    RegionWriteFn write;
    u32 start;
    u32 length;
};

// Which component record a `MemoryMapTable` row is inserted with.
enum class RegionOwner : u8 { Ai, Rdp, Vr4300, Pi, Ri, Si, Rsp, Vi, Dd, None };

struct MemoryMapRow {
    BusRegion region;
    RegionOwner owner;
};

constexpr u32 kMemoryMapRows = 17;
extern const MemoryMapRow MemoryMapTable[kMemoryMapRows];

struct RegionNode {
    RegionNode* left;
    RegionNode* parent;
    RegionNode* right;
    void* record;
    RegionReadFn read;
    RegionWriteFn write;
    u32 length;
    u32 start;
    u32 end;
    u32 colour;  // 1 red, 0 black
};

struct RegionTree {
    RegionNode nodes[kMemoryMapRows + 1];  // slot 0 is the black nil sentinel
    RegionNode* nil;
    RegionNode* root;
    u32 next_free;
};

struct Bus {
    struct AiDevice* ai;
    struct DdDevice* dd;
    struct PiDevice* pi;
    struct RiDevice* ri;
    struct SiDevice* si;
    struct ViDevice* vi;
    struct RdpDevice* rdp;
    struct RspDevice* rsp;
    struct Vr4300Device* vr4300;
};

constexpr u32 kRdramSize = 0x800000;
constexpr u32 kRdramLast = kRdramSize - 1;

// core/bus.cpp
void region_tree_init(RegionTree* tree);
bool region_tree_insert(RegionTree* tree, const BusRegion& row, void* record);
const RegionNode* bus_find_region(const RegionTree* tree, u32 address);

int bus_load_word(Device* device, u32 address, u32* word);
int bus_store_word_masked(Device* device, u32 address, u32 data, u32 mask);
int bus_store_word(Device* device, u32 address, u32 value);
