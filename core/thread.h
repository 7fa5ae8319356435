// The platform layer's threads and locks: a joinable thread, a mutex, and a semaphore with a maximum
// count of 1 whose release-lock-and-wait is one atomic step (the rendezvous of two-thread mode needs it).
//
// Each object is made by its `platform_..._create` (or `platform_thread_start`), which returns null when
// the host cannot make it, and freed with `delete`. Tests make a creation fail through
// `platform_fail_creation`, as a host out of resources would.
#pragma once

#include <immintrin.h>
#include <sched.h>

#include <atomic>
#include <chrono>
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

// How long a wait watches for its release before it sleeps. A thread woken from sleep runs again only
// tens of microseconds later, a large part of a two-thread batch; watching costs the waiter's core
// instead. With a single core the releasing thread cannot run while the other watches: no watch.
constexpr std::chrono::microseconds kPlatformWatchBeforeSleep{200};

inline std::chrono::nanoseconds platform_watch_before_sleep() {
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof cores, &cores) != 0 || CPU_COUNT(&cores) < 2) return {};
    return kPlatformWatchBeforeSleep;
}

// A tag that tells the calling thread from every other running thread.
inline const void* platform_thread_tag() {
    static thread_local const char tag = 0;
    return &tag;
}

// Counting semaphore limited to 1. A release while a thread waits hands the count to that thread at
// once (the oldest waiter first), so a thread that starts waiting later cannot take it first.
// `signal_and_wait` releases a held mutex and starts waiting in one step: the semaphore's own lock is
// taken before the mutex is released, so a release by the other thread in between cannot be missed.
// A wait first watches the count of ended waits without the lock, then sleeps on the condition; it
// sleeps at once where the thread to release it shares its core.
class PlatformSemaphore {
public:
    void release() {
        std::lock_guard<std::mutex> lock(state_);
        last_release_ = {platform_thread_tag(), sched_getcpu()};
        if (tickets_ != served_.load(std::memory_order_relaxed)) {
            served_.store(served_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
            handed_.notify_all();  // no call into the kernel unless a waiter sleeps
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
        const auto served = [this, ticket] { return served_.load(std::memory_order_acquire) > ticket; };
        const Arrival self{platform_thread_tag(), sched_getcpu()};
        const bool watch = watch_ != std::chrono::nanoseconds::zero() && !other_shares_core_of(self);
        last_wait_ = self;
        if (watch) {
            lock.unlock();
            if (watch_for(served)) return;
            lock.lock();
        }
        handed_.wait(lock, served);
    }

    // Watches for this wait's release for up to `watch_`; true when it came.
    template <class Served>
    bool watch_for(Served served) const {
        const auto end = std::chrono::steady_clock::now() + watch_;
        for (;;) {
            for (u32 i = 0; i < 16; ++i) {
                if (served()) return true;
                _mm_pause();
            }
            if (std::chrono::steady_clock::now() >= end) return false;
        }
    }

    std::mutex state_;
    std::condition_variable handed_;
    u32 count_ = 0;
    u64 tickets_ = 0;              // waits begun on an empty semaphore
    std::atomic<u64> served_ = 0;  // of those, the ones a release has ended
    std::chrono::nanoseconds watch_ = platform_watch_before_sleep();
    // The threads that waited and released last, and the cores they ran on then. When the other one
    // of them ran on this thread's core, it will most likely release this wait from there: a watch
    // would only keep it from running, so the wait sleeps at once.
    struct Arrival {
        const void* thread = nullptr;
        int core = -1;
    };
    Arrival last_wait_, last_release_;
    bool other_shares_core_of(const Arrival& self) const {
        const Arrival& other = last_release_.thread != self.thread ? last_release_ : last_wait_;
        return other.thread != self.thread && other.core == self.core;
    }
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
