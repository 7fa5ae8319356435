#include "core/emulation_thread.h"

#include <cstdio>
#include <new>

#include "core/device.h"
#include "core/run_loop.h"
#include "core/thread.h"
#include "debugger/debugger.h"

u32 machine_thread_main(Device* device) {
    HostFpState entry;
    machine_fp_state_save(&entry);
    machine_fp_set_emulation_mode();
    rsp_clear_vector_state(&device->rsp);

    if (device->debugger_socket > 0) {
        debug_serve_then_run(device);
    } else if (device->multithread) {
        RendezvousPoint& meet = device->rendezvous;
        meet.waiting = 0;
        meet.mutex = new (std::nothrow) PlatformMutex;
        if (!meet.mutex) {
            std::printf("Failed to create the synchronization mutex.\n");
        } else if (!(meet.semaphore = new (std::nothrow) PlatformSemaphore)) {
            std::printf("Failed to create the synchronization CV.\n");
            delete meet.mutex;
            meet.mutex = nullptr;
        } else {
            PlatformThread* vr4300_thread = platform_thread_start(machine_run_vr4300_thread, device);
            if (!vr4300_thread) {
                std::printf("Failed to create the VR4300 thread.\n");
            } else {
                machine_run_rcp_thread(device);
                machine_join_thread(&vr4300_thread);
            }
            delete meet.semaphore;
            delete meet.mutex;
            meet.semaphore = nullptr;
            meet.mutex = nullptr;
        }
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
    delete *thread;
    *thread = nullptr;
    return 0;
}
