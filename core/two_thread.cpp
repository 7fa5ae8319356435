// Two-thread mode. Until the split between an RCP thread and a VR4300 thread exists, the RCP side runs
// the whole machine in the exact single-thread order and the VR4300 thread ends at once.
#include "core/device.h"
#include "core/emulation_thread.h"
#include "core/run_loop.h"

int machine_run_rcp_thread(Device* device) {
    machine_run_single_thread(device);
    return 0;
}

u32 machine_run_vr4300_thread(Device*) { return 0; }
