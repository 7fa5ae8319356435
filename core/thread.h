// The platform layer's threads and locks: a joinable thread, a mutex, and a semaphore with a maximum
// count of 1 whose release-lock-and-wait is one atomic step (the rendezvous of two-thread mode needs it).
//
// Each object is made by its `platform_..._create` (or `platform_thread_start`), which returns null when
// the host cannot make it, and freed with `delete`. Tests make a creation fail through
// `platform_fail_creation`, as a host out of resources would.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

#include "core/types.h"

class PlatformMutex {
public:
    void lock() { mutex_.lock(); }
    void unlock() { mutex_.unlock(); }

private:
    std::mutex mutex_;
};

// Counting semaphore limited to 1. A release while a thread waits hands the count to that thread at
// once (the oldest waiter first), so a thread that starts waiting later cannot take it first.
// `signal_and_wait` releases a held mutex and starts waiting in one step: the semaphore's own lock is
// taken before the mutex is released, so a release by the other thread in between cannot be missed.
class PlatformSemaphore {
public:
    void release() {
        std::lock_guard<std::mutex> lock(state_);
        if (tickets_ != served_) {
            ++served_;
            handed_.notify_all();
        } else {
            count_ = 1;
        }
    }
    void wait() {
        std::unique_lock<std::mutex> lock(state_);
        wait_locked(lock);
    }
    void signal_and_wait(PlatformMutex* held) {
        std::unique_lock<std::mutex> lock(state_);
        held->unlock();
        wait_locked(lock);
    }

private:
    void wait_locked(std::unique_lock<std::mutex>& lock) {
        if (count_ != 0) {
            count_ = 0;
            return;
        }
        const u64 ticket = tickets_++;
        handed_.wait(lock, [this, ticket] { return served_ > ticket; });
    }

    std::mutex state_;
    std::condition_variable handed_;
    u32 count_ = 0;
    u64 tickets_ = 0;  // waits begun on an empty semaphore
    u64 served_ = 0;   // of those, the ones a release has ended
};

struct PlatformThread {
    std::thread thread;
};

enum class PlatformObject : u32 { Mutex, Semaphore, Thread, Count };

// The test seam: `platform_creation_faults[kind]` = n makes the n-th creation of that kind from now fail
// (1: the next one); 0 leaves creations alone.
inline std::atomic<u32> platform_creation_faults[static_cast<u32>(PlatformObject::Count)];

inline void platform_fail_creation(PlatformObject kind, u32 nth) {
    platform_creation_faults[static_cast<u32>(kind)].store(nth);
}

// True when this creation is the one a test has made fail.
inline bool platform_creation_fails(PlatformObject kind) {
    std::atomic<u32>& fault = platform_creation_faults[static_cast<u32>(kind)];
    u32 left = fault.load();
    while (left != 0 && !fault.compare_exchange_weak(left, left - 1)) {
    }
    return left == 1;
}

inline PlatformMutex* platform_mutex_create() {
    return platform_creation_fails(PlatformObject::Mutex) ? nullptr : new (std::nothrow) PlatformMutex;
}

inline PlatformSemaphore* platform_semaphore_create() {
    return platform_creation_fails(PlatformObject::Semaphore) ? nullptr : new (std::nothrow) PlatformSemaphore;
}

// Starts `routine(argument)` on a new thread; null when the host cannot create one.
template <class Fn, class Arg>
PlatformThread* platform_thread_start(Fn routine, Arg argument) {
    if (platform_creation_fails(PlatformObject::Thread)) return nullptr;
    try {
        return new PlatformThread{std::thread(routine, argument)};
    } catch (...) {
        return nullptr;
    }
}
