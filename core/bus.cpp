#include "core/bus.h"

#include "core/device.h"
#include "core/run_loop.h"

void region_tree_init(RegionTree* tree) {
    tree->nil = &tree->nodes[0];
    tree->nil->colour = 0;
    tree->root = tree->nil;
    tree->next_free = 1;
}

// The tree's two mirror-image cases differ only in which child link plays which part, so each rotation
// and fix-up step is written once over a pair of links: `side` and its mirror `other`.
using ChildLink = RegionNode* RegionNode::*;

// Rotates `x` down towards `side`: its `other` child takes its place.
static void rotate(RegionTree* tree, RegionNode* x, ChildLink side, ChildLink other) {
    RegionNode* y = x->*other;
    x->*other = y->*side;
    if (y->*side != tree->nil) (y->*side)->parent = x;
    y->parent = x->parent;
    if (x->parent == tree->nil)
        tree->root = y;
    else if (x == x->parent->*side)
        x->parent->*side = y;
    else
        x->parent->*other = y;
    y->*side = x;
    x->parent = y;
}

bool region_tree_insert(RegionTree* tree, const BusRegion& row, void* record) {
    if (tree->next_free > kMemoryMapRows) return false;
    RegionNode* node = &tree->nodes[tree->next_free++];
    RegionNode* nil = tree->nil;

    RegionNode* parent = nil;
    for (RegionNode* at = tree->root; at != nil; at = row.start < at->start ? at->left : at->right) parent = at;

    node->left = nil;
    node->right = nil;
    node->parent = parent;
    node->record = record;
    node->read = row.read;
    node->write = row.write;
    node->length = row.length;
    node->start = row.start;
    node->end = row.start + row.length - 1;
    node->colour = 1;
    if (parent == nil)
        tree->root = node;
    else if (row.start < parent->start)
        parent->left = node;
    else
        parent->right = node;

    RegionNode* z = node;
    while (z->parent->colour == 1) {
        RegionNode* g = z->parent->parent;
        const bool parent_is_left = z->parent == g->left;
        const ChildLink side = parent_is_left ? &RegionNode::left : &RegionNode::right;
        const ChildLink other = parent_is_left ? &RegionNode::right : &RegionNode::left;
        RegionNode* uncle = g->*other;
        if (uncle->colour == 1) {
            z->parent->colour = 0;
            uncle->colour = 0;
            g->colour = 1;
            z = g;
            continue;
        }
        if (z == z->parent->*other) {
            z = z->parent;
            rotate(tree, z, side, other);
        }
        z->parent->colour = 0;
        z->parent->parent->colour = 1;
        rotate(tree, z->parent->parent, other, side);
    }
    tree->root->colour = 0;
    return true;
}

const RegionNode* bus_find_region(const RegionTree* tree, u32 address) {
    const RegionNode* node = tree->root;
    while (node != tree->nil) {
        if (address < node->start)
            node = node->left;
        else if (address <= node->end)
            return node;
        else
            node = node->right;
    }
    return nullptr;
}

// Accesses are word-aligned: the low two address bits are dropped here, once, so no handler and no RDRAM
// access can reach past the end of its storage by an unaligned address.
int bus_load_word(Device* device, u32 address, u32* word) {
    address &= ~3u;
    if (address <= kRdramLast) {
        *word = load_be32(device->ri.rdram + address);
        return 0;
    }
    *word = 0;
    const RegionNode* region = bus_find_region(&device->regions, address);
    if (!region) return 0;
    machine_rcp_catch_up(device);  // a register may tell a countdown, or a write arm one
    return region->read(region->record, address, word);
}

int bus_store_word_masked(Device* device, u32 address, u32 data, u32 mask) {
    address &= ~3u;
    if (address <= kRdramLast) {
        u8* p = device->ri.rdram + address;
        store_be32(p, (load_be32(p) & ~mask) | (data & mask));
        return 0;
    }
    const RegionNode* region = bus_find_region(&device->regions, address);
    if (!region) return 0;
    machine_rcp_catch_up(device);
    return region->write(region->record, address, data & mask, mask);
}

int bus_store_word(Device* device, u32 address, u32 value) {
    return bus_store_word_masked(device, address, value, 0xFFFFFFFFu);
}
