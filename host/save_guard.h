// The guard over the mapped save images.
//
// A save image is mapped shared, so every write of the emulated machine lands in the file at once. The
// lock on the file is advisory: another program may still cut the file while it is mapped, and the next
// access to a page past the file's new end raises SIGBUS. The guard turns that into one line naming the
// file, "Save file <path> changed size while in use.", and exit code 1. A SIGBUS anywhere else keeps
// the action it had before the guard was installed.
//
//   host_save_guard_add(view, size, path);   // when a save is mapped
//   host_save_guard_remove(view);            // before it is unmapped
//
// Adding and removing happen on the start-up thread; the handler may run on any thread.
#pragma once

#include "core/types.h"

// At most this many saves are guarded at once: the program maps eleven at most (the EEPROM, SRAM and
// FlashRAM images and two files per controller port).
constexpr u32 kSaveGuardSlots = 16;

// host/save_guard.cpp
// Guards `size` bytes at `view`; installs the handler the first time.
void host_save_guard_add(const u8* view, u64 size, const char* path);
// Stops guarding the save mapped at `view`; nothing when it is not guarded.
void host_save_guard_remove(const u8* view);
