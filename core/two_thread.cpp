#include "core/two_thread.h"

#include <cstdio>
#include <cstdlib>

#include "core/emulation_thread.h"
#include "core/thread.h"

// The first thread to arrive waits; the second releases it and goes on. A meeting clears `waiting`
// before its release, and the leaving RCP thread releases with `waiting` still set: so a thread woken
// with both `waiting` and `leaving` set was woken by the leave. One woken by a meeting goes on with its
// batch even if the RCP thread has left since; it finds `leaving` when it next arrives.
Meeting machine_rendezvous(Device* device) {
    RendezvousPoint& meet = device->rendezvous;
    meet.mutex->lock();
    if (meet.leaving) {
        meet.mutex->unlock();
        return Meeting::Left;
    }
    if (meet.waiting == 0) {
        meet.waiting = 1;
        meet.semaphore->signal_and_wait(meet.mutex);
        meet.mutex->lock();
        const bool left = meet.leaving && meet.waiting;
        meet.mutex->unlock();
        return left ? Meeting::Left : Meeting::Waited;
    }
    meet.waiting = 0;
    meet.mutex->unlock();
    meet.semaphore->release();
    return Meeting::WentOn;
}

void machine_rcp_thread_leave(Device* device) {
    RendezvousPoint& meet = device->rendezvous;
    meet.mutex->lock();
    meet.leaving = 1;
    const bool other_waits = meet.waiting != 0;
    meet.mutex->unlock();
    if (other_waits) meet.semaphore->release();
}

namespace {

void free_meeting_objects(RendezvousPoint* meet) {
    delete meet->semaphore;
    delete meet->mutex;
    meet->semaphore = nullptr;
    meet->mutex = nullptr;
}

void setup_failed(RendezvousPoint* meet, const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
    free_meeting_objects(meet);
    meet->setup_failed = 1;
}

}  // namespace

PlatformThread* machine_two_thread_setup(Device* device, u32 (*vr4300_loop)(Device*)) {
    RendezvousPoint& meet = device->rendezvous;
    meet.waiting = 0;
    meet.leaving = 0;
    if (!(meet.mutex = platform_mutex_create())) {
        setup_failed(&meet, "Failed to create the synchronization mutex.");
        return nullptr;
    }
    if (!(meet.semaphore = platform_semaphore_create())) {
        setup_failed(&meet, "Failed to create the synchronization CV.");
        return nullptr;
    }
    rsp_share_with_processor(&device->rsp, true);
    PlatformThread* thread = platform_thread_start(vr4300_loop, device);
    if (!thread) {
        rsp_share_with_processor(&device->rsp, false);
        setup_failed(&meet, "Failed to create the VR4300 thread.");
    }
    return thread;
}

void machine_two_thread_finish(Device* device, PlatformThread** vr4300_thread) {
    if (machine_join_thread(vr4300_thread) != 0) {
        std::printf("Failed to join the VR4300 thread.\n");
        std::fflush(stdout);
        std::_Exit(1);
    }
    rsp_share_with_processor(&device->rsp, false);
    free_meeting_objects(&device->rendezvous);
}

int machine_run_rcp_thread(Device* device) { return machine_run_rcp_thread_with<MachineComponents>(device); }

u32 machine_run_vr4300_thread(Device* device) { return machine_run_vr4300_thread_with<MachineComponents>(device); }

void machine_run_two_threads(Device* device) { machine_run_two_threads_with<MachineComponents>(device); }
