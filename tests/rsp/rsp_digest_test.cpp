// A fixed pseudo-random microcode program of vector operations, vector loads and stores and flag reads,
// run through the pipeline. Its final state is printed as one digest line, which CI compares across the
// instruction-set levels.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "rsp_program.h"
#include "support/machine.h"

using namespace rspasm;

namespace {

// FNV-1a over the bytes as they lie in memory. The running hash goes in and comes out, so calls
// chain and their order is part of the digest.
u64 fnv(u64 h, const void* data, size_t size) {
    const u8* p = static_cast<const u8*>(data);
    for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
    return h;
}

}  // namespace

TEST(RspVectorProgram, DigestOfAFixedRandomProgram) {
    DevicePtr device = make_device();
    RspDevice* rsp = &device->rsp;
    std::mt19937 rng(0x0DD5EED);
    const u16 specials[] = {0, 1, 0xFFFF, 0x7FFF, 0x8000, 0x8001, 0x00FF, 0xFF00};
    for (u32 x = 0; x < kRspDmemSize; x += 2) {
        // One halfword in four comes from the edge values, where clamping, carries and sign
        // handling are most likely to differ.
        const u16 v = (rng() & 3) ? static_cast<u16>(rng()) : specials[rng() & 7];
        store_be16(rsp->dmem + x, v);
    }
    // 1000 instructions: r1 holds a DMEM base that walks through memory.
    u32 address = 0;
    auto emit = [&](u32 iw) {
        rsp_load_imem(device.get(), address, {iw});
        address += 4;
    };
    emit(addiu(1, 0, 0x100));
    emit(addiu(2, 0, 0x800));
    // A pass emits at most two words, so the last one ends by 0xF84 and leaves room for BREAK
    // below the end of IMEM.
    while (address < 0xF80) {
        const u32 choice = rng() % 16;
        const u32 vd = rng() & 31, vs = rng() & 31, vt = rng() & 31, e = rng() & 15;
        if (choice < 10) {
            emit(vop(rng() & 63, vd, vs, vt, e));
        } else if (choice < 12) {
            emit(lwc2(rng() % 8, vt, e, rng() & 0x7F, 1));
        } else if (choice < 13) {
            emit(swc2(rng() % 8, vt, e, rng() & 0x7F, 2));
        } else if (choice < 14) {
            emit(cfc2(3, rng() & 3));
            // Later flag reads overwrite r3, so the value is stored to DMEM, which the digest
            // covers.
            emit(sw(3, rng() & 0x3FC, 2));
        } else if (choice < 15) {
            emit(mfc2(4, vs, e));
            emit(mtc2(4, vd, rng() & 15));
        } else {
            // The difference wraps as unsigned and addiu keeps its low 16 bits, giving steps of
            // -0x80 to 0x7F: 0x10 - 0x80 encodes as 0xFF90, which is -0x70.
            emit(addiu(1, 1, (rng() & 0xFF) - 0x80));
        }
    }
    emit(brk());
    rsp_start(device.get());
    ASSERT_LE(rsp_run_until_halt(rsp, 5000), 5000);

    u64 h = 0xCBF29CE484222325ull;
    const RspVectorState& vu = rsp->vu;
    h = fnv(h, vu.vr, sizeof vu.vr);
    // The loop variable is a pointer, so sizeof would give the pointer's size; 16 is the eight u16
    // lanes of one plane.
    for (const u16* plane : {vu.vco_ne, vu.vco_carry, vu.vcc_clip, vu.vcc_compare, vu.vce_high, vu.vce, vu.acc_high,
                             vu.acc_mid, vu.acc_low})
        h = fnv(h, plane, 16);
    h = fnv(h, &vu.div_out, sizeof vu.div_out);
    h = fnv(h, &vu.div_in, sizeof vu.div_in);
    h = fnv(h, &vu.double_precision, sizeof vu.double_precision);
    h = fnv(h, rsp->dmem, sizeof rsp->dmem);
    // The length stops at the 32 scalar registers, because the same array also holds the SP
    // registers.
    h = fnv(h, rsp->regs, 32 * sizeof(u32));
    std::printf("digest rsp vector program %016llx\n", static_cast<unsigned long long>(h));
}
