/*
 * Binds the run-loop templates to the real machine's components as ordinary linkable functions.
 */
#include "core/run_loop.h"

void machine_rcp_cycle(Device* device) { machine_rcp_cycle_with<MachineComponents>(device); }

int machine_run_single_thread(Device* device) { return machine_run_single_thread_with<MachineComponents>(device); }
