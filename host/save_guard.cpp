#include "host/save_guard.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>

namespace {

// One guarded save. A slot is free while `end` is 0. Its line is written before the range is published,
// so a handler that finds the range finds the whole line.
struct GuardSlot {
    std::atomic<std::uintptr_t> begin;
    std::atomic<std::uintptr_t> end;
    char line[PATH_MAX + 48];
    u32 line_length;
};

// The handler can reach only process-wide data; these are the program's one such use outside the
// rasteriser.
GuardSlot guard_slots[kSaveGuardSlots];
struct sigaction previous_action;
bool handler_installed = false;

// Async-signal-safe: atomic loads, write, _exit, sigaction and raise only.
void on_sigbus(int signal, siginfo_t* info, void*) {
    // A SIGBUS sent by another process (si_code <= 0) has no fault address.
    if (info->si_code > 0) {
        const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(info->si_addr);
        for (GuardSlot& slot : guard_slots) {
            const std::uintptr_t end = slot.end.load(std::memory_order_acquire);
            if (address < end && address >= slot.begin.load(std::memory_order_relaxed)) {
                [[maybe_unused]] ssize_t written = write(STDOUT_FILENO, slot.line, slot.line_length);
                _exit(1);
            }
        }
    }
    // Not a save: the earlier action takes the signal, as if the guard were not there. A fault recurs
    // when the instruction runs again; a signal sent from outside is raised anew, held until return.
    sigaction(SIGBUS, &previous_action, nullptr);
    if (info->si_code <= 0) raise(signal);
}

void install_handler() {
    struct sigaction action {};
    action.sa_sigaction = on_sigbus;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGBUS, &action, &previous_action) == 0) handler_installed = true;
}

}  // namespace

void host_save_guard_add(const u8* view, u64 size, const char* path) {
    if (!handler_installed) install_handler();
    for (GuardSlot& slot : guard_slots) {
        if (slot.end.load(std::memory_order_relaxed) != 0) continue;
        const int n = std::snprintf(slot.line, sizeof slot.line, "Save file %s changed size while in use.\n", path);
        slot.line_length = n < 0                                    ? 0
                           : n < static_cast<int>(sizeof slot.line) ? static_cast<u32>(n)
                                                                    : sizeof slot.line - 1;
        const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(view);
        slot.begin.store(begin, std::memory_order_relaxed);
        slot.end.store(begin + size, std::memory_order_release);
        return;
    }
}

void host_save_guard_remove(const u8* view) {
    const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(view);
    for (GuardSlot& slot : guard_slots) {
        if (slot.end.load(std::memory_order_relaxed) != 0 && slot.begin.load(std::memory_order_relaxed) == begin)
            slot.end.store(0, std::memory_order_release);
    }
}
