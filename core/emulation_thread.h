// The emulation thread: the machine runs on a host thread of its own while the start-up thread becomes
// the window thread.
#pragma once

#include "core/types.h"

struct PlatformThread;

// core/emulation_thread.cpp
u32 machine_thread_main(Device* device);
// Waits for the thread to end and closes its handle. 1 when the wait fails (the handle stays open).
int machine_join_thread(PlatformThread** thread);

// core/two_thread.cpp
int machine_run_rcp_thread(Device* device);
u32 machine_run_vr4300_thread(Device* device);
