#include "core/bus.h"

#include "core/device.h"

void region_tree_init(RegionTree* tree) {
    tree->nil = &tree->nodes[0];
    tree->nil->colour = 0;
    tree->root = tree->nil;
    tree->next_free = 1;
}

static void rotate_left(RegionTree* tree, RegionNode* x) {
    RegionNode* y = x->right;
    x->right = y->left;
    if (y->left != tree->nil) y->left->parent = x;
    y->parent = x->parent;
    if (x->parent == tree->nil)
        tree->root = y;
    else if (x == x->parent->left)
        x->parent->left = y;
    else
        x->parent->right = y;
    y->left = x;
    x->parent = y;
}

static void rotate_right(RegionTree* tree, RegionNode* x) {
    RegionNode* y = x->left;
    x->left = y->right;
    if (y->right != tree->nil) y->right->parent = x;
    y->parent = x->parent;
    if (x->parent == tree->nil)
        tree->root = y;
    else if (x == x->parent->right)
        x->parent->right = y;
    else
        x->parent->left = y;
    y->right = x;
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
        RegionNode* p = z->parent;
        RegionNode* g = p->parent;
        if (p == g->left) {
            RegionNode* uncle = g->right;
            if (uncle->colour == 1) {
                p->colour = 0;
                uncle->colour = 0;
                g->colour = 1;
                z = g;
                continue;
            }
            if (z == p->right) {
                z = p;
                rotate_left(tree, z);
            }
            z->parent->colour = 0;
            z->parent->parent->colour = 1;
            rotate_right(tree, z->parent->parent);
        } else {
            RegionNode* uncle = g->left;
            if (uncle->colour == 1) {
                p->colour = 0;
                uncle->colour = 0;
                g->colour = 1;
                z = g;
                continue;
            }
            if (z == p->left) {
                z = p;
                rotate_right(tree, z);
            }
            z->parent->colour = 0;
            z->parent->parent->colour = 1;
            rotate_left(tree, z->parent->parent);
        }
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
    return region ? region->read(region->record, address, word) : 0;
}

int bus_store_word_masked(Device* device, u32 address, u32 data, u32 mask) {
    address &= ~3u;
    if (address <= kRdramLast) {
        u8* p = device->ri.rdram + address;
        store_be32(p, (load_be32(p) & ~mask) | (data & mask));
        return 0;
    }
    const RegionNode* region = bus_find_region(&device->regions, address);
    return region ? region->write(region->record, address, data & mask, mask) : 0;
}

int bus_store_word(Device* device, u32 address, u32 value) {
    return bus_store_word_masked(device, address, value, 0xFFFFFFFFu);
}
