#include "core/two_thread.h"

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <random>
#include <vector>

#include "core/thread.h"
#include "support/machine.h"
#include "support/null_host.h"
#include "support/threads.h"

namespace {

constexpr auto kHangLimit = std::chrono::seconds(60);

// One thread's record of its batches: what its units of work had counted at the end of each batch, how
// each meeting ended, and how far the other thread's completed batches lay from its own at the start of
// each batch. Written by its own thread only; `batches` is also read by the other.
struct Tally {
    std::atomic<u32> batches{0};
    std::vector<std::array<u64, 3>> at_batch_end;
    std::vector<Meeting> meetings;
    int least_lead = 1000, most_lead = -1000;  // the other thread's completed batches minus this one's

    void reset() {
        batches = 0;
        at_batch_end.clear();
        meetings.clear();
        least_lead = 1000;
        most_lead = -1000;
    }
};

// What a thread waits for before it arrives at each meeting.
enum class Arrival { AtOnce, AfterTheOtherWaits };

bool other_waits_or_left(Device* d) {
    RendezvousPoint& meet = d->rendezvous;
    meet.mutex->lock();
    const bool seen = meet.waiting == 1 || meet.leaving;
    meet.mutex->unlock();
    return seen;
}

Meeting record_meeting(Device* d, Tally& mine, const Tally& other, Arrival arrival, std::array<u64, 3> counts) {
    mine.at_batch_end.push_back(counts);
    mine.batches.fetch_add(1);
    if (arrival == Arrival::AfterTheOtherWaits) {
        EXPECT_TRUE(spin_until([d] { return other_waits_or_left(d); }));
    }
    const Meeting meeting = machine_rendezvous(d);
    mine.meetings.push_back(meeting);
    if (meeting != Meeting::Left) {
        const int lead = static_cast<int>(other.batches.load()) - static_cast<int>(mine.batches.load());
        mine.least_lead = std::min(mine.least_lead, lead);
        mine.most_lead = std::max(mine.most_lead, lead);
    }
    return meeting;
}

// Counting parts: every unit of work counts; the VI event is the real one, so the field countdown and
// the window's quit flag end the run as in the machine. Each counter belongs to the thread that runs
// its unit and is read once the run is over.
struct Counted {
    static inline u64 vr4300_cycles, ai_events, pi_events, rsp_steps, vi_events;
    static inline bool rsp_running;
    static inline Tally rcp, vr4300;
    static inline Arrival rcp_arrival, vr4300_arrival;

    static void reset(bool running) {
        vr4300_cycles = ai_events = pi_events = rsp_steps = vi_events = 0;
        rsp_running = running;
        rcp.reset();
        vr4300.reset();
        rcp_arrival = vr4300_arrival = Arrival::AtOnce;
    }
    static void vr4300_cycle(Device*) { ++vr4300_cycles; }
    static void ai_event(Device*) { ++ai_events; }
    static void pi_event(Device*) { ++pi_events; }
    static bool rsp_halted(Device*) { return !rsp_running; }
    static void rsp_step(Device*) { ++rsp_steps; }
    static void vi_event(Device* d) {
        ++vi_events;
        vi_field_event(&d->vi);
    }
};

struct CountedRcp : Counted {
    static Meeting rendezvous(Device* d) {
        return record_meeting(d, rcp, vr4300, rcp_arrival, {vi_events, rsp_steps, 0});
    }
};

struct CountedVr4300 : Counted {
    static Meeting rendezvous(Device* d) {
        return record_meeting(d, vr4300, rcp, vr4300_arrival, {vr4300_cycles, ai_events, pi_events});
    }
};

// A machine whose window is closed, so the RCP thread leaves at the field `countdown` + 1 ticks on.
struct QuittingMachine {
    HostWindow window;
    DevicePtr device;
    explicit QuittingMachine(u32 countdown) {
        window.quit = true;
        device = make_device(windowed_config(&window));
        device->vi.field_countdown = countdown;
    }
    Device* d() const { return device.get(); }
};

std::vector<std::array<u64, 3>> per_batch(const std::vector<std::array<u64, 3>>& at_end) {
    std::vector<std::array<u64, 3>> batches;
    std::array<u64, 3> before{};
    for (const std::array<u64, 3>& now : at_end) {
        batches.push_back({now[0] - before[0], now[1] - before[1], now[2] - before[2]});
        before = now;
    }
    return batches;
}

}  // namespace

TEST(TwoThread, EachBatchDoesItsExactWorkOnBothThreads) {
    for (bool running : {true, false}) {
        Counted::reset(running);
        QuittingMachine m(5 * kBatchRcpCycles + 100);  // the RCP thread leaves in its sixth batch
        run_within(kHangLimit, [&] { EXPECT_EQ((run_two_threads<CountedRcp, CountedVr4300>(m.d())), 0); });
        ASSERT_EQ(Counted::rcp.at_batch_end.size(), 5u);
        for (const std::array<u64, 3>& batch : per_batch(Counted::rcp.at_batch_end)) {
            EXPECT_EQ(batch[0], 6250u) << "VI events";
            EXPECT_EQ(batch[1], running ? 6250u : 0u) << "RSP steps";
        }
        ASSERT_EQ(Counted::vr4300.at_batch_end.size(), 6u);  // it finishes the sixth and then ends
        for (const std::array<u64, 3>& batch : per_batch(Counted::vr4300.at_batch_end))
            EXPECT_EQ(batch, (std::array<u64, 3>{9375, 6250, 6250})) << "VR4300 cycles, AI and PI events";
    }
}

// Whichever thread is made to arrive first waits at every meeting, and the other at none; the
// completed batches of the two never lie more than one apart at the start of a batch.
TEST(TwoThread, TheFirstToArriveWaitsAndTheThreadsKeepInStep) {
    struct Case {
        Arrival rcp, vr4300;
        Meeting rcp_meets, vr4300_meets;
    };
    const Case cases[] = {
        {Arrival::AfterTheOtherWaits, Arrival::AtOnce, Meeting::WentOn, Meeting::Waited},
        {Arrival::AtOnce, Arrival::AfterTheOtherWaits, Meeting::Waited, Meeting::WentOn},
    };
    for (const Case& c : cases) {
        Counted::reset(true);
        Counted::rcp_arrival = c.rcp;
        Counted::vr4300_arrival = c.vr4300;
        QuittingMachine m(20 * kBatchRcpCycles + 7);
        run_within(kHangLimit, [&] { run_two_threads<CountedRcp, CountedVr4300>(m.d()); });
        const std::vector<Meeting> rcp_meetings(20, c.rcp_meets);
        std::vector<Meeting> vr4300_meetings(20, c.vr4300_meets);
        vr4300_meetings.push_back(Meeting::Left);
        EXPECT_EQ(Counted::rcp.meetings, rcp_meetings);
        EXPECT_EQ(Counted::vr4300.meetings, vr4300_meetings);
        for (const Tally* tally : {&Counted::rcp, &Counted::vr4300}) {
            EXPECT_GE(tally->least_lead, 0);
            EXPECT_LE(tally->most_lead, 1);
        }
    }
}

// The RCP thread leaves at the field, in the middle of its batch; the VR4300 thread finishes the batch it
// is in and ends at the meeting after it. A field comes countdown + 1 ticks on, so the VR4300 thread runs
// ceil((countdown + 1) / 6250) whole batches; the single-thread loop, three VR4300 cycles to two RCP
// cycles in the order V R V R V, runs 3 * (ticks / 2) + ticks % 2 cycles before the last RCP cycle.
TEST(TwoThread, QuittingEndsBothThreadsAfterExactlyTheirWork) {
    struct Case {
        u32 countdown;
        u64 ticks;
        u64 vr4300_cycles;
        u32 vr4300_batches;
    };
    const Case cases[] = {
        {5, 6, 9375, 1}, {kViFieldCountdown, 1041668, 1565625, 167},  // tick 4168 of batch 167
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.ticks, u64{c.countdown} + 1);
        ASSERT_EQ(c.vr4300_batches, (c.ticks + kBatchRcpCycles - 1) / kBatchRcpCycles);
        ASSERT_EQ(c.vr4300_cycles, 9375u * c.vr4300_batches);
        Counted::reset(false);
        QuittingMachine m(c.countdown);
        run_within(std::chrono::seconds(5), [&] { EXPECT_EQ((run_two_threads<CountedRcp, CountedVr4300>(m.d())), 0); });
        EXPECT_EQ(Counted::vi_events, c.ticks);
        EXPECT_EQ(Counted::vr4300_cycles, c.vr4300_cycles);
        EXPECT_EQ(Counted::vr4300.meetings.size(), c.vr4300_batches);
        EXPECT_EQ(Counted::vr4300.meetings.back(), Meeting::Left);
        EXPECT_EQ(m.d()->rendezvous.mutex, nullptr);
        EXPECT_EQ(m.d()->rendezvous.semaphore, nullptr);
    }

    Counted::reset(false);
    QuittingMachine single(kViFieldCountdown);
    EXPECT_EQ(machine_run_single_thread_with<Counted>(single.d()), 1);
    EXPECT_EQ(Counted::vi_events, 1041668u);
    EXPECT_EQ(Counted::vr4300_cycles, 1562501u);  // 3 * 520834 - 1
}

namespace {

// Stub parts that stall at random moments and leave at a random tick of the first three batches.
struct Jittery {
    static inline thread_local std::minstd_rand random;
    static inline u64 quit_tick, ticks, vr4300_cycles;
    static inline std::atomic<bool> run_over{false};
    static inline std::atomic<u32> units_after_the_run{0};
    static inline Meeting last_vr4300_meeting;

    static void maybe_stall(u32 one_in) {
        if (random() % one_in == 0) std::this_thread::yield();
    }
    static void vr4300_cycle(Device*) {
        if (run_over) ++units_after_the_run;
        ++vr4300_cycles;
        maybe_stall(4096);
    }
    static void ai_event(Device*) {}
    static void pi_event(Device*) {}
    static bool rsp_halted(Device*) { return true; }
    static void rsp_step(Device*) {}
    static void vi_event(Device*) {
        maybe_stall(4096);
        if (++ticks == quit_tick) throw RunLoopQuit{};
    }
};

struct JitteryRcp : Jittery {
    static Meeting rendezvous(Device* d) {
        if (random() % 2) std::this_thread::sleep_for(std::chrono::microseconds(random() % 50));
        return machine_rendezvous(d);
    }
};

struct JitteryVr4300 : Jittery {
    static Meeting rendezvous(Device* d) {
        if (random() % 2) std::this_thread::sleep_for(std::chrono::microseconds(random() % 50));
        return last_vr4300_meeting = machine_rendezvous(d);
    }
};

}  // namespace

TEST(TwoThread, AThousandQuitsAtRandomMomentsEndCleanly) {
    DevicePtr device = make_device();
    std::minstd_rand choose(1234);
    run_within(kHangLimit, [&] {
        for (int run = 0; run < 1000; ++run) {
            Jittery::quit_tick = 1 + choose() % (3 * kBatchRcpCycles);
            Jittery::ticks = Jittery::vr4300_cycles = 0;
            Jittery::run_over = false;
            EXPECT_EQ((run_two_threads<JitteryRcp, JitteryVr4300>(device.get())), 0);
            Jittery::run_over = true;
            const u64 batches = (Jittery::quit_tick + kBatchRcpCycles - 1) / kBatchRcpCycles;
            ASSERT_EQ(Jittery::vr4300_cycles, 9375 * batches)
                << "run " << run << ", quit at tick " << Jittery::quit_tick;
            ASSERT_EQ(Jittery::last_vr4300_meeting, Meeting::Left) << run;
            ASSERT_EQ(device->rendezvous.mutex, nullptr);
            ASSERT_EQ(device->rendezvous.semaphore, nullptr);
        }
    });
    EXPECT_EQ(Jittery::units_after_the_run, 0u);
}

namespace {

// Reads the SIMD control word at every VR4300 cycle.
struct ControlWordReader {
    static inline u32 first, differing;
    static void vr4300_cycle(Device*) {
        const u32 word = _mm_getcsr() & 0xFFC0;  // without the exception flags
        if (first == ~0u) first = word;
        differing += word != first;
    }
    static void ai_event(Device*) {}
    static void pi_event(Device*) {}
};

}  // namespace

// Started on a thread of its own whose control word is not the emulation's, the VR4300 loop runs its
// cycles in the emulation's mode and gives the thread its own back at the end.
TEST(TwoThread, TheVr4300ThreadSetsTheEmulationsFloatingPointModeItself) {
    DevicePtr device = make_device();
    RendezvousPoint& meet = device->rendezvous;
    meet.mutex = platform_mutex_create();
    meet.semaphore = platform_semaphore_create();
    meet.leaving = 1;  // one batch, then the meeting ends the loop
    ControlWordReader::first = ~0u;
    ControlWordReader::differing = 0;
    u32 after = 0;
    run_within(kHangLimit, [&] {
        std::thread vr4300([&] {
            _mm_setcsr(0x7F80);
            machine_run_vr4300_thread_with<ControlWordReader>(device.get());
            after = _mm_getcsr() & 0xFFC0;
        });
        vr4300.join();
    });
    EXPECT_EQ(ControlWordReader::first, kEmulationMxcsr);
    EXPECT_EQ(ControlWordReader::differing, 0u);
    EXPECT_EQ(after, 0x7F80u);
    delete meet.semaphore;
    delete meet.mutex;
}

namespace {

// A meeting point on its own, for threads that meet directly.
struct MeetingPoint {
    DevicePtr device = make_device();
    Device* d = device.get();
    MeetingPoint() {
        d->rendezvous.mutex = platform_mutex_create();
        d->rendezvous.semaphore = platform_semaphore_create();
    }
    ~MeetingPoint() {
        delete d->rendezvous.semaphore;
        delete d->rendezvous.mutex;
    }
    bool waiting() const {
        d->rendezvous.mutex->lock();
        const bool w = d->rendezvous.waiting == 1;
        d->rendezvous.mutex->unlock();
        return w;
    }
};

}  // namespace

TEST(Rendezvous, TheFirstToArriveWaitsForTheSecond) {
    MeetingPoint point;
    Meeting first{}, second{};
    run_within(kHangLimit, [&] {
        std::thread early([&] { first = machine_rendezvous(point.d); });
        EXPECT_TRUE(spin_until([&] { return point.waiting(); }));
        second = machine_rendezvous(point.d);
        early.join();
    });
    EXPECT_EQ(first, Meeting::Waited);
    EXPECT_EQ(second, Meeting::WentOn);
    EXPECT_FALSE(point.waiting());
}

// The leave wakes a waiting thread and ends every later arrival; a thread that a meeting woke goes on
// with its batch even when the RCP thread leaves before it has looked.
TEST(Rendezvous, LeavingEndsTheOtherThreadAtItsMeetingOnly) {
    for (bool met_before_the_leave : {false, true}) {
        MeetingPoint point;
        Meeting woken{};
        run_within(kHangLimit, [&] {
            std::thread vr4300([&] { woken = machine_rendezvous(point.d); });
            EXPECT_TRUE(spin_until([&] { return point.waiting(); }));
            if (met_before_the_leave) {
                EXPECT_EQ(machine_rendezvous(point.d), Meeting::WentOn);
            }
            machine_rcp_thread_leave(point.d);
            vr4300.join();
        });
        EXPECT_EQ(woken, met_before_the_leave ? Meeting::Waited : Meeting::Left) << met_before_the_leave;
        EXPECT_EQ(machine_rendezvous(point.d), Meeting::Left) << "the next arrival ends at once";
    }
}
