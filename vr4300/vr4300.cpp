#include "vr4300/vr4300.h"

void vr4300_init(Vr4300Device* vr4300, Device* device) {
    vr4300->device = device;
    vr4300->mi.version = kMiVersionReset;
    vr4300->mi.mode = kMiModeReset;
}

void vr4300_advance_cycle(Vr4300Device*) {}
