/*
 * Snapshots parts of a machine and later reports what differs from the snapshot. The constructor
 * puts wrappers in place of two write handlers in the region tree, then records the register
 * files, the fixed pointers and sizes, and the raw bytes of the bus and tree. Each wrapped write
 * compares the registers with the followed copy, runs the real handler and copies the registers
 * again. `check` rebuilds the same values and compares, and the destructor puts the handlers back.
 * The wrappers and the watch share the file-level state below.
 */
#include "tools/fuzz/watch.h"

#include <cstring>

#include "core/ri.h"

namespace {

// The RI and RDRAM register files as their bus handlers last left them. The handlers are plain
// functions of the region tree, so following them needs process-wide state: one watch at a time.
struct RiRegisters {
    u32 rdram_regs[kRdramRegisterCount];
    u32 ri_regs[kRiRegisterCount];
};
RiRegisters followed{};
// Sticky: once set, it stays set until another watch is constructed, so every later `check`
// repeats the finding.
bool changed_between_writes = false;  // a handler found the files other than it had left them
RegionWriteFn ri_write = nullptr;
RegionWriteFn rdram_write = nullptr;

bool as_followed(const RiDevice* ri) {
    return std::memcmp(ri->rdram_regs, followed.rdram_regs, sizeof followed.rdram_regs) == 0 &&
           std::memcmp(ri->ri_regs, followed.ri_regs, sizeof followed.ri_regs) == 0;
}
void follow(const RiDevice* ri) {
    std::memcpy(followed.rdram_regs, ri->rdram_regs, sizeof followed.rdram_regs);
    std::memcpy(followed.ri_regs, ri->ri_regs, sizeof followed.ri_regs);
}
// The comparison must come before the handler, which may change the registers itself. Its result
// has to be kept in the flag, because `follow` then takes over the whole of both files: a stray
// change made before this write would become part of the copy, and `check` would find the two
// equal.
int followed_write(RegionWriteFn handler, void* record, u32 address, u32 data, u32 mask) {
    const auto* ri = static_cast<RiDevice*>(record);
    if (!as_followed(ri)) changed_between_writes = true;
    const int result = handler(record, address, data, mask);
    follow(ri);
    return result;
}
// A handler is given nothing that tells which original it replaced, so each has its own wrapper.
int followed_ri_write(void* record, u32 address, u32 data, u32 mask) {
    return followed_write(ri_write, record, address, data, mask);
}
int followed_rdram_write(void* record, u32 address, u32 data, u32 mask) {
    return followed_write(rdram_write, record, address, data, mask);
}

std::uintptr_t as_value(const void* pointer) { return reinterpret_cast<std::uintptr_t>(pointer); }

// The values construction fixed for the whole run.
std::vector<MachineWatch::Value> fixed_values(const Device* d) {
    std::vector<MachineWatch::Value> v = {
        {"VR4300 back pointer", as_value(d->vr4300.device)},
        {"AI back pointer", as_value(d->ai.device)},
        {"64DD back pointer", as_value(d->dd.device)},
        {"PI back pointer", as_value(d->pi.device)},
        {"RI back pointer", as_value(d->ri.device)},
        {"SI back pointer (after RDRAM)", as_value(d->si.device)},
        {"VI back pointer", as_value(d->vi.device)},
        {"RDP back pointer", as_value(d->rdp.device)},
        {"RSP back pointer", as_value(d->rsp.device)},
        {"PI cartridge ROM", as_value(d->pi.cart_rom)},
        {"PI cartridge size", d->pi.cart_size},
        {"PI SRAM record", as_value(d->pi.sram)},
        {"PI FlashRAM record", as_value(d->pi.flash)},
        {"PI FlashRAM image", as_value(d->pi.flash_data)},
        {"SI PIF ROM", as_value(d->si.pif_rom)},
        {"SI PIF ROM size", d->si.pif_rom_size},
        {"SI EEPROM", as_value(d->si.eeprom)},
        {"SI EEPROM size", d->si.eeprom_size},
        {"64DD IPL ROM", as_value(d->dd.ipl_rom)},
        {"64DD disk", as_value(d->dd.disk)},
        {"64DD disk size", d->dd.disk_size},
        {"VI window", as_value(d->vi.window)},
    };
    for (int i = 0; i < 4; ++i) {
        const ControllerPort& port = d->si.ports[i];
        // Ports are named from 1: `i` = 0 gives "port 1 memory pak".
        const std::string name = "port " + std::to_string(i + 1) + " ";
        v.push_back({name + "memory pak", as_value(port.mempak)});
        v.push_back({name + "transfer-pak ROM", as_value(port.tpak_rom)});
        v.push_back({name + "transfer-pak save", as_value(port.tpak_save)});
        v.push_back({name + "cart ROM", as_value(port.cart.rom)});
        v.push_back({name + "cart ROM size", port.cart.rom_size});
        v.push_back({name + "cart RAM", as_value(port.cart.ram)});
        v.push_back({name + "cart RAM size", port.cart.ram_size});
    }
    return v;
}

std::vector<std::uint8_t> bus_and_regions(const Device* d) {
    std::vector<std::uint8_t> bytes(sizeof d->bus + sizeof d->regions);
    std::memcpy(bytes.data(), &d->bus, sizeof d->bus);
    std::memcpy(bytes.data() + sizeof d->bus, &d->regions, sizeof d->regions);
    return bytes;
}

}  // namespace

MachineWatch::MachineWatch(Device* device) : device_(device) {
    RegionTree& tree = device->regions;
    for (u32 i = 1; i < tree.next_free; ++i) {
        RegionNode& node = tree.nodes[i];
        if (node.write == ri_reg_write) {
            ri_write = node.write;
            node.write = followed_ri_write;
        } else if (node.write == rdram_reg_write) {
            rdram_write = node.write;
            node.write = followed_rdram_write;
        }
    }
    // The starting copy: without it the first wrapped write would be compared with stale or zero
    // registers.
    follow(&device->ri);
    // Process-wide, so a finding from an earlier watch would otherwise carry over.
    changed_between_writes = false;
    values_ = fixed_values(device);
    // Taken after the wrapping, since the tree's write pointers are among what is compared; an
    // earlier snapshot would make every `check` report a change.
    bus_and_regions_ = bus_and_regions(device);
}

// Uses the device's region tree, so the device must outlive the watch. Only nodes that still hold
// a wrapper are restored.
MachineWatch::~MachineWatch() {
    RegionTree& tree = device_->regions;
    for (u32 i = 1; i < tree.next_free; ++i) {
        RegionNode& node = tree.nodes[i];
        if (node.write == followed_ri_write) node.write = ri_write;
        if (node.write == followed_rdram_write) node.write = rdram_write;
    }
}

std::string MachineWatch::check() const {
    std::string findings;
    const std::vector<Value> now = fixed_values(device_);
    for (size_t i = 0; i < now.size(); ++i)
        if (now[i].value != values_[i].value) findings += now[i].name + " changed\n";
    if (bus_and_regions(device_) != bus_and_regions_) findings += "bus pointers or region tree changed\n";
    // The flag covers changes that a later handler write has already absorbed; the comparison
    // covers those since the last such write.
    if (changed_between_writes || !as_followed(&device_->ri))
        findings += "RI or RDRAM registers (before RDRAM) changed outside their handlers\n";
    return findings;
}
