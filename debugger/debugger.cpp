// The remote debugger. Until its exchange exists, a connected debugger only selects the run loop.
#include "core/device.h"
#include "core/emulation_thread.h"
#include "core/run_loop.h"

void debug_serve_then_run(Device* device) { machine_run_single_thread(device); }
