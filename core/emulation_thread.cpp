/*
 * Runs the machine on the calling thread until its loop ends, and lets another thread wait for
 * that and free the handle.
 */
#include "core/emulation_thread.h"

#include "core/device.h"
#include "core/run_loop.h"
#include "core/thread.h"
#include "core/two_thread.h"
#include "debugger/debugger.h"

u32 machine_thread_main(Device* device) {
    HostFpState entry;
    machine_fp_state_save(&entry);
    machine_fp_set_emulation_mode();
    rsp_clear_vector_state(&device->rsp);

    // A debugger socket takes precedence: with one open, `multithread` is not consulted here.
    if (device->debugger_socket > 0) {
        debug_serve_then_run(device);
    } else if (device->multithread) {
        machine_run_two_threads(device);
    } else {
        machine_run_single_thread(device);
    }

    machine_fp_state_restore(&entry);
    return 0;
}

int machine_join_thread(PlatformThread** thread) {
    if (!*thread || !(*thread)->thread.joinable()) return 1;
    try {
        (*thread)->thread.join();
    } catch (...) {
        return 1;
    }
    // Nulling the caller's pointer makes a repeated call return 1 instead of touching the freed
    // handle.
    delete *thread;
    *thread = nullptr;
    return 0;
}
