#include "core/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "support/threads.h"

// A release while a thread waits belongs to that thread: a thread that starts waiting after the
// release does not take it first, however late the first one wakes.
TEST(PlatformSemaphore, AReleaseGoesToTheThreadAlreadyWaiting) {
    PlatformMutex mutex;
    PlatformSemaphore semaphore;
    std::mutex order_lock;
    std::string order;
    const auto woke = [&](char who) {
        std::lock_guard<std::mutex> hold(order_lock);
        order += who;
    };
    const auto woken = [&] {
        std::lock_guard<std::mutex> hold(order_lock);
        return order;
    };
    run_within(std::chrono::seconds(60), [&] {
        std::atomic<bool> go{false};
        std::thread second([&] {  // ready to wait the moment the release is made
            while (!go) std::this_thread::yield();
            semaphore.wait();
            woke('B');
        });
        std::atomic<bool> holds{false};
        std::thread first([&] {
            mutex.lock();
            holds = true;
            semaphore.signal_and_wait(&mutex);
            woke('A');
        });
        // The mutex is free again once the first thread waits on the semaphore.
        EXPECT_TRUE(spin_until([&] { return holds.load(); }));
        mutex.lock();
        mutex.unlock();
        semaphore.release();
        go = true;
        EXPECT_TRUE(spin_until([&] { return !woken().empty(); }));
        EXPECT_EQ(woken(), "A");
        semaphore.release();
        first.join();
        second.join();
        EXPECT_EQ(woken(), "AB");
    });
}

TEST(PlatformSemaphore, AReleaseWithNoWaiterIsKeptForTheNextWait) {
    PlatformSemaphore semaphore;
    semaphore.release();
    run_within(std::chrono::seconds(60), [&] { semaphore.wait(); });
}

// A wait first watches for its release, then sleeps: a release ends it in either phase, and the waiter
// goes on only after the release.
TEST(PlatformSemaphore, AReleaseEndsTheWaitWhileItWatchesAndOnceItSleeps) {
    for (const std::chrono::microseconds delay : {std::chrono::microseconds(20), 20 * kPlatformWatchBeforeSleep}) {
        PlatformMutex mutex;
        PlatformSemaphore semaphore;
        std::atomic<bool> released{false}, woke_released{false};
        run_within(std::chrono::seconds(60), [&] {
            mutex.lock();
            std::thread waiter([&] {
                mutex.lock();
                semaphore.signal_and_wait(&mutex);
                woke_released = released.load();
            });
            mutex.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            mutex.lock();  // the waiter has let go of it: it waits
            mutex.unlock();
            std::this_thread::sleep_for(delay);
            released = true;
            semaphore.release();
            waiter.join();
        });
        EXPECT_TRUE(woke_released) << delay.count() << " us";
    }
}

TEST(PlatformCreation, TheSeamFailsTheNthCreationOfItsKindOnly) {
    platform_fail_creation(PlatformObject::Thread, 2);
    std::unique_ptr<PlatformThread> first(platform_thread_start([](int) {}, 0));
    std::unique_ptr<PlatformMutex> mutex(platform_mutex_create());  // another kind: not counted
    std::unique_ptr<PlatformThread> second(platform_thread_start([](int) {}, 0));
    std::unique_ptr<PlatformThread> third(platform_thread_start([](int) {}, 0));
    EXPECT_NE(first, nullptr);
    EXPECT_NE(mutex, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_NE(third, nullptr);
    for (PlatformThread* t : {first.get(), third.get()})
        if (t) t->thread.join();

    platform_fail_creation(PlatformObject::Mutex, 1);
    EXPECT_EQ(std::unique_ptr<PlatformMutex>(platform_mutex_create()), nullptr);
    EXPECT_NE(std::unique_ptr<PlatformMutex>(platform_mutex_create()), nullptr);
    platform_fail_creation(PlatformObject::Semaphore, 1);
    EXPECT_EQ(std::unique_ptr<PlatformSemaphore>(platform_semaphore_create()), nullptr);
    EXPECT_NE(std::unique_ptr<PlatformSemaphore>(platform_semaphore_create()), nullptr);
}
