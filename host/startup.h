// Start-up and shutdown: maps and identifies the images, builds the machine, runs it, and releases what
// the program releases at its end.
#pragma once

#include <memory>

#include "core/mapped_file.h"
#include "host/options.h"

// The files of one controller port's pak, in start-up's keeping for the whole run.
struct ControllerPakFiles {
    MappedFile mempak;
    MappedFile tpak_rom;
    MappedFile tpak_save;
    std::unique_ptr<u8[]> tpak_ram;  // the cart's RAM when there is no save: zeros, reaching no file
};

// host/startup.cpp
// Opens the memory pak, or the transfer pak's ROM and save, that `port` names, and points the port at
// them; a transfer pak's cart is prepared on them. False (after the pak's message) when start-up must
// fail; rumble paks and empty ports open nothing.
bool host_open_controller_paks(ControllerPort* port, ControllerPakFiles* files);
// Runs the machine that `options` describe; the exit code of the program (0 normal end, 1 failure).
int host_start_and_run(const StartupOptions& options);
