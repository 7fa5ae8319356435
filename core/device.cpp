#include "core/device.h"

#include <sys/mman.h>

#include <cstdio>
#include <new>

#include "core/host_link.h"
#include "core/run_loop.h"

Device* device_allocate() {
    void* block = mmap(nullptr, sizeof(Device), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) {
        std::printf("Failed to allocate enough memory for a device.\n");
        return nullptr;
    }
    // Anonymous pages arrive zero-filled; the record is plain data, so its lifetime starts here with
    // every field zero.
    return new (block) Device;
}

void device_release(Device* device) {
    if (device) munmap(device, sizeof(Device));
}

static void* region_record(Device* device, RegionOwner owner) {
    switch (owner) {
        case RegionOwner::Ai: return &device->ai;
        case RegionOwner::Rdp: return &device->rdp;
        case RegionOwner::Vr4300: return &device->vr4300;
        case RegionOwner::Pi: return &device->pi;
        case RegionOwner::Ri: return &device->ri;
        case RegionOwner::Si: return &device->si;
        case RegionOwner::Rsp: return &device->rsp;
        case RegionOwner::Vi: return &device->vi;
        case RegionOwner::Dd: return &device->dd;
        case RegionOwner::None: return nullptr;
    }
    return nullptr;
}

static bool construction_failed() {
    std::printf("Failed to create a device.\n");
    return false;
}

bool device_construct(Device* device, const MachineConfig& config) {
    Bus& bus = device->bus;
    bus.ai = &device->ai;
    bus.dd = &device->dd;
    bus.pi = &device->pi;
    bus.ri = &device->ri;
    bus.si = &device->si;
    bus.vi = &device->vi;
    bus.rdp = &device->rdp;
    bus.rsp = &device->rsp;
    bus.vr4300 = &device->vr4300;

    region_tree_init(&device->regions);
    for (const MemoryMapRow& row : MemoryMapTable) {
        if (!region_tree_insert(&device->regions, row.region, region_record(device, row.owner)))
            return construction_failed();
    }

    // The audio interface opens the host's sound output, the 64DD and PI take their images, the RI its
    // register values. The SI writes the boot chip's seed into PIF RAM (and for some boot chips the RDRAM
    // size word into RDRAM through the bus, which is why the bus and RI come first). The VI opens the
    // window. The RSP starts halted and the VR4300 with a cold reset pending; last come the rasteriser's
    // tables, computed in the host floating-point mode that the VR4300 step sets.
    if (!ai_init(&device->ai, device, config.noaudio)) return construction_failed();
    dd_init(&device->dd, device, config.dd_ipl, config.dd_ipl_size, config.dd_disk, config.dd_disk_size);
    pi_init(&device->pi, device, config.cart_rom, config.cart_size, config.sram, config.flash);
    ri_init(&device->ri, device);
    si_init(&device->si, device, config.pif_rom, config.eeprom, config.eeprom_size, config.ports);
    if (!host_detect_cic_seed(device, config.cart_rom, config.cart_size, config.dd_ipl != nullptr))
        return construction_failed();
    if (!vi_init(&device->vi, device, config.window, config.novideo)) return construction_failed();
    rdp_init(&device->rdp, device);
    rsp_init(&device->rsp, device);
    machine_fp_set_emulation_mode();
    vr4300_init(&device->vr4300, device);
    rdp_state_init(device);
    device->multithread = config.multithread ? 1 : 0;
    return true;
}
