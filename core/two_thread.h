// Two-thread mode: the machine on two host threads, at the price of exact timing between its halves.
//
// The emulation thread becomes the RCP thread: it steps the RSP and counts down the VI. A second thread,
// the VR4300 thread, runs the VR4300 and counts down the AI and the PI DMA, and with them every bus
// handler the processor reaches. Each thread runs a batch of 6250 RCP cycles' work (9375 VR4300 cycles)
// and then meets the other at the `RendezvousPoint`; neither starts its next batch before the other has
// finished the current one, so the halves never drift apart by more than one batch, 100 microseconds of
// console time, and every effect of a batch reaches the other thread's next batch.
//
// Only the RCP thread sees the quit flag. On every way out of its loop it marks itself leaving and
// wakes the VR4300 thread if that waits; the VR4300 thread ends at its next meeting, and only then are
// the mutex and the semaphore freed.
//
// Like the single-thread loop, both loops are templates over the units of work (core/run_loop.h), so
// tests and benchmarks clock counting or stub components on the production schedule.
#pragma once

#include <algorithm>

#include "core/run_loop.h"

struct PlatformThread;

constexpr u32 kBatchRcpCycles = 6250;
constexpr u32 kBatchVr4300Groups = 3125;  // groups of two AI and PI event pairs and three VR4300 cycles

// How a thread's meeting ended.
enum class Meeting : u8 {
    WentOn,  // arrived second: released the other thread and went on at once
    Waited,  // arrived first: waited until the other thread arrived
    Left,    // the RCP thread has left: the VR4300 thread ends
};

// core/two_thread.cpp
Meeting machine_rendezvous(Device* device);
// The RCP thread leaves for good: marks it and wakes the VR4300 thread if it waits at the meeting.
void machine_rcp_thread_leave(Device* device);
// Makes the mutex and the semaphore, hands the RSP's memories to the two threads and starts
// `vr4300_loop` on the VR4300 thread. When a host object cannot be made: prints the cause, records it
// in the `Device`, frees what was made and returns null.
PlatformThread* machine_two_thread_setup(Device* device, u32 (*vr4300_loop)(Device*));
// Joins the VR4300 thread, carries out what the processor left for the RSP and frees both objects. When
// the join fails the thread may still be using the machine, and the process ends at once.
void machine_two_thread_finish(Device* device, PlatformThread** vr4300_thread);
void machine_run_two_threads(Device* device);  // the whole mode, as the emulation thread runs it

// A component may observe its meetings by providing `rendezvous`, which must call machine_rendezvous.
template <class C>
Meeting machine_meet(Device* d) {
    if constexpr (requires { C::rendezvous(d); })
        return C::rendezvous(d);
    else
        return machine_rendezvous(d);
}

template <class C>
int machine_run_rcp_thread_with(Device* d) {
    struct Leaving {
        Device* d;
        ~Leaving() { machine_rcp_thread_leave(d); }
    } leaving{d};
    d->run_loop_exit.entered = 1;
    try {
        for (;;) {
            for (u32 tick = 0; tick < kBatchRcpCycles; ++tick) {
                if (!C::rsp_halted(d)) {
                    rsp_take_processor_writes(&d->rsp);
                    C::rsp_step(d);
                }
                C::vi_event(d);
            }
            machine_meet<C>(d);
        }
    } catch (const RunLoopQuit&) {
        d->run_loop_exit.entered = 0;
        return 0;
    }
}

// The VR4300 thread's half of an RCP cycle, the AI and PI countdowns, as the single-thread loop counts
// them (core/run_loop.h): within a quiet run only its count; else the events after the countdowns are
// brought up to date, and the next run granted. The run ends with the batch, `cycles_after` RCP cycles
// on, so that stalled groups done at once stay within it; the VI countdown is the RCP thread's.
template <class C>
inline void machine_vr4300_thread_rcp_cycle(Device* d, u32 cycles_after) {
    if constexpr (kQuietRunsOf<C>) {
        if (d->rcp_quiet.quiet != 0) [[likely]] {
            --d->rcp_quiet.quiet;
            return;
        }
        machine_rcp_catch_up(d);
        C::ai_event(d);
        C::pi_event(d);
        const u64 quiet = std::min({d->ai.countdown, d->pi.dma_countdown, u64{cycles_after}});
        d->rcp_quiet = {quiet, quiet, 0};
    } else {
        C::ai_event(d);
        C::pi_event(d);
    }
}

// A new thread's floating-point mode is the host's choice (here it takes its creator's), so the loop sets
// the emulation's own.
template <class C>
u32 machine_run_vr4300_thread_with(Device* d) {
    HostFpState entry;
    machine_fp_state_save(&entry);
    machine_fp_set_emulation_mode();
    do {
        for (u32 groups = kBatchVr4300Groups; groups != 0; --groups) {
            if constexpr (kQuietRunsOf<C>) {
                groups -= machine_skip_quiet_groups(d);
                if (groups == 0) break;
            }
            machine_vr4300_thread_rcp_cycle<C>(d, 2 * groups - 1);
            machine_vr4300_thread_rcp_cycle<C>(d, 2 * groups - 2);
            C::vr4300_cycle(d);
            C::vr4300_cycle(d);
            C::vr4300_cycle(d);
        }
    } while (machine_meet<C>(d) != Meeting::Left);
    machine_rcp_catch_up(d);
    machine_fp_state_restore(&entry);
    return 0;
}

// Set-up, the RCP loop on this thread while the VR4300 loop runs on a new one, the join, the tear-down.
template <class C>
void machine_run_two_threads_with(Device* d) {
    PlatformThread* vr4300_thread = machine_two_thread_setup(d, machine_run_vr4300_thread_with<C>);
    if (!vr4300_thread) return;
    machine_run_rcp_thread_with<C>(d);
    machine_two_thread_finish(d, &vr4300_thread);
}
