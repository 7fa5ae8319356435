// Units of work for the run loops that record the order the loop calls them in and quit after a
// number of RCP cycles: V = VR4300 cycle, S = RSP step, A / P / I = AI, PI and VI events.
#pragma once

#include <string>

#include "core/run_loop.h"

struct RunRecorder {
    static inline std::string log;
    static inline int rcp_cycles_left = 0;
    static void start(int rcp_cycles) {
        log.clear();
        rcp_cycles_left = rcp_cycles;
    }
    static void vr4300_cycle(Device*) { log += 'V'; }
    static bool rsp_halted(Device* d) { return ::rsp_halted(&d->rsp); }
    static void rsp_step(Device*) { log += 'S'; }
    static void ai_event(Device*) { log += 'A'; }
    static void pi_event(Device*) { log += 'P'; }
    static void vi_event(Device*) {
        log += 'I';
        if (--rcp_cycles_left == 0) throw RunLoopQuit{};
    }
};
