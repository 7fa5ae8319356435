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

#include <algorithm>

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

// While the RSP is halted, an RCP cycle in which no countdown is due does nothing but count the AI, PI
// and VI countdowns down. The single-thread loop grants itself the run of such cycles up to the nearest
// countdown and, within it, counts only how many are left (`RcpQuietRun`). The countdowns are brought up
// to date when the run ends, when the loop is left, and before any device register is read or written
// (the bus calls machine_rcp_catch_up), so whoever reads one finds it as the cycles one by one would
// have left it; a write that arms a countdown or starts the RSP ends the run the same way.
inline void machine_rcp_catch_up(Device* d) {
    RcpQuietRun& run = d->rcp_quiet;
    if (run.granted == 0) return;
    const u64 done = run.granted - run.quiet;
    d->ai.countdown -= done;
    d->pi.dma_countdown -= done;
    if (run.with_vi) d->vi.field_countdown -= static_cast<u32>(done);
    run.granted = 0;
    run.quiet = 0;
}

// An RCP cycle that finds a countdown at 0 does its event, so n cycles are quiet while n <= every
// countdown. A wrapped countdown, with nothing queued or pending, is far from 0 and never fires.
inline void machine_rcp_grant_quiet_run(Device* d) {
    if (!rsp_halted(&d->rsp)) return;
    const u64 quiet = std::min({d->ai.countdown, d->pi.dma_countdown, u64{d->vi.field_countdown}});
    d->rcp_quiet = {quiet, quiet, 1};
}

// While the VR4300 is stalled its cycles only count (Count and the stall count). A run of whole groups
// of the loop (V R V R V) made of stalled cycles and quiet RCP cycles is done here at once, before the
// group's first cycle: Count and the stall count move as far as the cycles one by one would have moved
// them, and IP7 is set when Count meets Compare on the way (no stalled cycle looks at Cause). Returns
// the groups done.
inline u32 machine_skip_quiet_groups(Device* d) {
    Vr4300Device* vr = &d->vr4300;
    const u32 stall = vr->stall_count;
    if (stall < 3 || !(vr->regs[kRegResumeSlot] | vr->flush)) return 0;
    const u32 groups = static_cast<u32>(std::min(u64{stall / 3}, d->rcp_quiet.quiet / 2));
    if (groups == 0) return 0;
    const u64 cycles = 3 * groups;
    u64& count = vr->regs[kRegCp0 + Cp0::Count];
    // The halved counts the cycles pass through: first to last, modulo 2^32 as Compare is compared.
    const u32 first = static_cast<u32>((count + 1) >> 1);
    const u32 last = static_cast<u32>((count + cycles) >> 1);
    if (static_cast<u32>(vr->regs[kRegCp0 + Cp0::Compare]) - first <= last - first)
        cause_set_bits(vr, kCauseCompareLine);
    count += cycles;
    vr->stall_count = static_cast<u32>(stall - cycles);
    d->rcp_quiet.quiet -= 2 * groups;
    return groups;
}

struct MachineComponents {
    // The real machine's loop counts quiet RCP cycles and does stalled groups at once; components that
    // record every unit of work (not derived from these) see every cycle.
    static constexpr bool kQuietRuns = true;
    // The inline form of vr4300_advance_cycle, kept in line however large the cycle grows.
    [[gnu::always_inline]] static void vr4300_cycle(Device* d) { ::vr4300_cycle(&d->vr4300); }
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
constexpr bool kQuietRunsOf = requires {
    C::kQuietRuns;
};

// One RCP cycle of the loop: within a quiet run only its count; else the cycle itself after the
// countdowns are brought up to date, and the next quiet run granted.
template <class C>
inline void machine_loop_rcp_cycle(Device* d) {
    if constexpr (kQuietRunsOf<C>) {
        if (d->rcp_quiet.quiet != 0) [[likely]] {
            --d->rcp_quiet.quiet;
            return;
        }
        machine_rcp_catch_up(d);
        machine_rcp_cycle_with<C>(d);
        machine_rcp_grant_quiet_run(d);
    } else {
        machine_rcp_cycle_with<C>(d);
    }
}

template <class C>
int machine_run_single_thread_with(Device* d) {
    d->run_loop_exit.entered = 1;
    try {
        for (;;) {
            if constexpr (kQuietRunsOf<C>) machine_skip_quiet_groups(d);
            C::vr4300_cycle(d);
            machine_loop_rcp_cycle<C>(d);
            C::vr4300_cycle(d);
            machine_loop_rcp_cycle<C>(d);
            C::vr4300_cycle(d);
        }
    } catch (const RunLoopQuit&) {
        machine_rcp_catch_up(d);
        d->run_loop_exit.entered = 0;
        return 1;
    }
}

// core/run_loop.cpp
void machine_rcp_cycle(Device* device);
int machine_run_single_thread(Device* device);
