// The fuzzer's check of a running machine, made at every field: what no guest may change.
//
// - every component record's pointer back to the `Device`, and the pointers and sizes construction gave
//   the components (the images, the paks, the window);
// - the bus's component pointers and the region tree;
// - the records on both sides of RDRAM: before it the RI and RDRAM register files, which only their own
//   bus handlers may write (the watch wraps those two handlers to follow every such write), and after it
//   the SI record, whose back pointer comes first.
//
// The `Device` is one block, which the address sanitizer sees as one allocation: a transfer that runs
// past an array inside it (a DMA past RDRAM's end, above all) is invisible to it. These are the bytes
// such a transfer reaches first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/device.h"

class MachineWatch {
public:
    // Takes the machine as construction left it. One watch at a time: it wraps the RI handlers.
    explicit MachineWatch(Device* device);
    ~MachineWatch();
    MachineWatch(const MachineWatch&) = delete;
    MachineWatch& operator=(const MachineWatch&) = delete;

    // What has changed, one line each; empty when nothing has.
    std::string check() const;

    struct Value {
        std::string name;
        std::uintptr_t value;
    };

private:
    Device* device_;
    std::vector<Value> values_;
    std::vector<std::uint8_t> bus_and_regions_;
};
