// The platform layer's threads and locks: a joinable thread, a mutex, and a semaphore with a maximum
// count of 1 whose release-lock-and-wait is one atomic step (the rendezvous of two-thread mode needs it).
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/types.h"

class PlatformMutex {
public:
    void lock() { mutex_.lock(); }
    void unlock() { mutex_.unlock(); }

private:
    friend class PlatformSemaphore;
    std::mutex mutex_;
};

// Counting semaphore limited to 1. `signal_and_wait` releases a held mutex and starts waiting in one step:
// the semaphore's own lock is taken before the mutex is released, so a release by the other thread in
// between cannot be missed.
class PlatformSemaphore {
public:
    void release() {
        std::lock_guard<std::mutex> lock(state_);
        count_ = 1;
        available_.notify_one();
    }
    void wait() {
        std::unique_lock<std::mutex> lock(state_);
        available_.wait(lock, [this] { return count_ > 0; });
        count_ = 0;
    }
    void signal_and_wait(PlatformMutex* held) {
        std::unique_lock<std::mutex> lock(state_);
        held->unlock();
        available_.wait(lock, [this] { return count_ > 0; });
        count_ = 0;
    }

private:
    std::mutex state_;
    std::condition_variable available_;
    u32 count_ = 0;
};

struct PlatformThread {
    std::thread thread;
};

// Starts `routine(argument)` on a new thread; null when the host cannot create one.
template <class Fn, class Arg>
PlatformThread* platform_thread_start(Fn routine, Arg argument) {
    try {
        return new PlatformThread{std::thread(routine, argument)};
    } catch (...) {
        return nullptr;
    }
}
