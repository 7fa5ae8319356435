// System control and the floating-point unit: the vector TLB compare over a full TLB, and the
// floating-point operations on raw register bits.
#include "bench.h"
#include "vr4300/fpu_math.h"
#include "vr4300/tlb.h"

ORVEX_BENCH(vr4300_tlb_lookup) {
    Vr4300TlbArrays tlb{};
    vr4300_tlb_init(&tlb);
    for (u32 i = 0; i < kTlbEntries; ++i) {
        vr4300_tlb_write(&tlb, i, {0, (static_cast<u64>(i) << 13) | (i & 3), 0x02, 0x02});
    }
    constexpr u64 kLookups = 50'000'000;
    u64 hits = 0;
    auto start = std::chrono::steady_clock::now();
    for (u64 n = 0; n < kLookups; ++n) {
        // Addresses over 64 pairs: half of them miss, the hits spread over every entry.
        hits += vr4300_tlb_lookup(&tlb, (n & 63) << 13, static_cast<u8>(n & 3)) != kTlbMiss;
    }
    const double seconds = bench_seconds_since(start);
    bench_report("TLB look-ups per second (32 entries)", kLookups / seconds / 1e6, "M/s");
    if (hits == 0) std::printf("(no hits)\n");
}

ORVEX_BENCH(vr4300_fpu_ops) {
    constexpr u64 kOps = 20'000'000;
    u64 d = 0x3FF0000000000001ull;
    u32 s = 0x3F800001u;
    u64 sink = 0;
    auto start = std::chrono::steady_clock::now();
    for (u64 n = 0; n < kOps; ++n) {
        d = vr4300_fpu_add_d(vr4300_fpu_mul_d(d, 0x3FF0000000000001ull), 0x3CB0000000000000ull);
        s = vr4300_fpu_sub_s(vr4300_fpu_div_s(s, 0x3F800001u), 0x33800000u);
        sink += vr4300_fpu_w_from_d(d, FpuRounding::Down) + vr4300_fpu_relation_s(s, 0x3F800000u);
    }
    const double seconds = bench_seconds_since(start);
    bench_report("FPU operations per second (6 per round)", 6 * kOps / seconds / 1e6, "M/s");
    if (sink == 1) std::printf("(sink)\n");
}
