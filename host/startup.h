// Start-up and shutdown: maps and identifies the images, builds the machine, runs it, and releases what
// the program releases at its end.
#pragma once

#include "host/options.h"

// host/startup.cpp
// Runs the machine that `options` describe; the exit code of the program (0 normal end, 1 failure).
int host_start_and_run(const StartupOptions& options);
