// The benchmark cartridge, booted by the open boot ROM: after each of its first rounds its checksum is
// the one the same C source computes on the host, and the VI fields it counted and its Count register
// are those recorded when its program last changed. A faster machine that computes something else, or
// spends one emulated cycle more or less, fails here.
#include <gtest/gtest.h>

#include "bench/cart/record.h"
#include "core/run_loop.h"
#include "support/boot_machine.h"

namespace {

constexpr u32 kRounds = 3;
// The VI fields the program had counted and its Count register at the end of rounds 1, 2 and 3.
struct RoundEnd {
    u32 fields;
    u32 count;
};
constexpr RoundEnd kRecorded[kRounds] = {{7, 6045807}, {13, 10510944}, {19, 14905715}};
constexpr u32 kFieldLimit = 200;

// The machine's own units of work; the run ends at the first field after round kRounds, or at the limit.
struct UntilRounds : MachineComponents {
    static inline u32 fields = 0;
    static void vi_event(Device* d) {
        const bool field_ends = d->vi.field_countdown == 0;
        vi_field_event(&d->vi);
        if (field_ends && (++fields == kFieldLimit || workload_record_of(d).rounds >= kRounds)) throw RunLoopQuit{};
    }
};

}  // namespace

TEST(CpuCartridge, ComputesTheHostsChecksumInTheRecordedFields) {
    if (std::string(ORVEX_BENCH_CART).empty())
        GTEST_SKIP() << "the benchmark cartridge was not built (no MIPS C compiler)";
    BootImages images(read_file(ORVEX_BENCH_CART));
    ASSERT_FALSE(images.cart.empty()) << ORVEX_BENCH_CART << " is missing";
    DevicePtr device = make_device(images.config(headless_config()));
    ASSERT_TRUE(device);
    UntilRounds::fields = 0;
    HostFpState host;
    machine_fp_state_save(&host);
    machine_fp_set_emulation_mode();
    machine_run_single_thread_with<UntilRounds>(device.get());
    machine_fp_state_restore(&host);

    const WorkloadRecord record = workload_record_of(device.get());
    ASSERT_GE(record.rounds, kRounds) << "only " << record.rounds << " rounds in " << kFieldLimit << " fields";
    u32 checksum = 0;
    for (u32 round = 1; round <= kRounds; ++round) {
        checksum = workload_round(checksum, round);
        EXPECT_EQ(record.checksum(round), checksum) << "round " << round;
        EXPECT_EQ(record.fields(round), kRecorded[round - 1].fields) << "round " << round;
        EXPECT_EQ(record.count(round), kRecorded[round - 1].count) << "round " << round;
    }
}
