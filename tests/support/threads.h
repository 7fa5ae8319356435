// Helpers for tests that run the machine on several threads: a bound on a run that could hang, a wait
// for a condition another thread brings about, and two-thread mode with test parts on each side. Neither measures time:
// the bounds only turn a hang into a failure, and are generous for a loaded machine and the sanitizer builds.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>

#include "core/two_thread.h"

// Runs `work` on a thread of its own and waits at most `limit` for it to finish. A run that has not
// finished hangs: the test fails and the process ends at once, since the hanging threads still use
// what the test would free.
inline void run_within(std::chrono::seconds limit, const std::function<void()>& work) {
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    std::thread runner([&] {
        work();
        done.set_value();
    });
    if (finished.wait_for(limit) != std::future_status::ready) {
        ADD_FAILURE() << "the run has not finished within " << limit.count() << " s: a thread hangs";
        std::fflush(stdout);
        std::_Exit(1);
    }
    runner.join();
}

// Yields until `done` holds; false when it still does not after `limit`.
inline bool spin_until(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::yield();
    }
    return true;
}

// Two-thread mode as the emulation thread runs it, with the RCP loop of `Rcp` on this thread and the
// VR4300 loop of `Vr4300` on the mode's own; the RCP loop's result.
template <class Rcp, class Vr4300>
int run_two_threads(Device* d) {
    PlatformThread* thread = machine_two_thread_setup(d, machine_run_vr4300_thread_with<Vr4300>);
    if (!thread) {
        ADD_FAILURE() << "the mode could not be set up";
        return -1;
    }
    const int result = machine_run_rcp_thread_with<Rcp>(d);
    machine_two_thread_finish(d, &thread);
    return result;
}
