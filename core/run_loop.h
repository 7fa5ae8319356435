// The run loops: the clock of the emulated console.
//
// The single-thread loop advances the VR4300 and the co-processor side (RCP) in lock-step, three VR4300
// cycles to two RCP cycles, in the order V R V R V. One RCP cycle steps the RSP (unless halted) and
// counts down the AI, PI-DMA and VI timers; the RDP is not clocked, it runs inside the DP END write.
//
// The loop is written once as a template over the units of work it calls, so tests and benchmarks can
// clock recording or empty components with exactly the production order. `MachineComponents` is the
// real machine. Leaving a loop is an exception, `RunLoopQuit`, thrown by the VI field event when the
// window has been closed; the loop catches it at its entry and returns 1.
#pragma once

#include <xmmintrin.h>

#include "core/device.h"
#include "vr4300/pipeline.h"

struct RunLoopQuit {};

// The host floating-point state the emulation runs in: the SIMD control/status word. No vector
// register carries state across the field event in this implementation, so the word is all it keeps.
struct HostFpState {
    u32 mxcsr;
};

constexpr u32 kEmulationMxcsr = 0x1F80;  // round to nearest, all exceptions masked, no FTZ/DAZ

inline void machine_fp_state_save(HostFpState* state) { state->mxcsr = _mm_getcsr(); }
inline void machine_fp_state_restore(const HostFpState* state) { _mm_setcsr(state->mxcsr); }
inline void machine_fp_set_emulation_mode() { _mm_setcsr(kEmulationMxcsr); }

struct MachineComponents {
    static void vr4300_cycle(Device* d) { ::vr4300_cycle(&d->vr4300); }  // the inline form of vr4300_advance_cycle
    static bool rsp_halted(Device* d) { return ::rsp_halted(&d->rsp); }
    static void rsp_step(Device* d) { ::rsp_step(&d->rsp); }
    static void ai_event(Device* d) { ai_buffer_done_event(&d->ai); }
    static void pi_event(Device* d) { pi_dma_event(&d->pi); }
    static void vi_event(Device* d) { vi_field_event(&d->vi); }
};

template <class C>
inline void machine_rcp_cycle_with(Device* d) {
    if (!C::rsp_halted(d)) C::rsp_step(d);
    C::ai_event(d);
    C::pi_event(d);
    C::vi_event(d);
}

template <class C>
int machine_run_single_thread_with(Device* d) {
    d->run_loop_exit.entered = 1;
    try {
        for (;;) {
            C::vr4300_cycle(d);
            machine_rcp_cycle_with<C>(d);
            C::vr4300_cycle(d);
            machine_rcp_cycle_with<C>(d);
            C::vr4300_cycle(d);
        }
    } catch (const RunLoopQuit&) {
        d->run_loop_exit.entered = 0;
        return 1;
    }
}

// core/run_loop.cpp
void machine_rcp_cycle(Device* device);
int machine_run_single_thread(Device* device);
