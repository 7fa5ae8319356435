// Moves between the scalar registers and coprocessors 0 and 2.
#include <gtest/gtest.h>

#include "rsp_program.h"
#include "support/machine.h"

using namespace rspasm;

namespace {

// Puts the program at IMEM 0 with BREAK straight behind it and steps until the halt. A failed
// ASSERT returns from this helper alone, so the caller's checks still run after it.
void run(Device* device, std::initializer_list<u32> program) {
    rsp_load_imem(device, 0, program);
    rsp_load_imem(device, 4 * static_cast<u32>(program.size()), {brk()});
    rsp_start(device);
    ASSERT_LE(rsp_run_until_halt(&device->rsp, 100), 100);
}

}  // namespace

TEST(RspCop0, SemaphoreAndRegistersThroughMfc0AndMtc0) {
    DevicePtr device = make_device();
    RspDevice* rsp = &device->rsp;
    device->rdp.regs[1] = 0x00123458;  // DP_END as stored
    // Reading register 7 returns the semaphore and sets it, so two reads give 0 then 1, and the
    // read after the MTC0 of zero gives 0 again. r7 holds -1 before the MFC0 of register 20, so
    // its final 0 is not a leftover.
    run(device.get(), {mfc0(1, 7), mfc0(2, 7), mtc0(0, 7), mfc0(3, 7), ori(4, 0, 0x1FF8), mtc0(4, 0), mfc0(5, 0),
                       mfc0(6, 9), addiu(7, 0, -1), mtc0(7, 20), mfc0(7, 20), mfc0(8, 5)});
    EXPECT_EQ(rsp->regs[1], 0u);  // first test-and-set wins
    EXPECT_EQ(rsp->regs[2], 1u);
    EXPECT_EQ(rsp->regs[3], 0u);  // released by the MTC0 of zero
    EXPECT_EQ(rsp->regs[5], 0x1FF8u);
    EXPECT_EQ(rsp->regs[6], 0x00123458u);
    EXPECT_EQ(rsp->regs[7], 0u);  // nothing behind coprocessor-0 register 20
    EXPECT_EQ(rsp->regs[8], 0u);  // DMA_FULL
}

// Coprocessor-0 registers 8-15 are the DP registers: MFC0 reads them as stored, MTC0 writes them whole.
TEST(RspCop0, RegistersEightToFifteenReachTheDpRegisters) {
    DevicePtr device = make_device();
    RspDevice* rsp = &device->rsp;
    device->rdp.regs[0] = 0x00000100;  // DP_START
    device->rdp.regs[7] = 0x00ABCDEF;
    // The DP index is the register number less 8: 12 reaches regs[4], 8 reaches regs[0] and 15
    // reaches regs[7].
    run(device.get(), {lui(1, 0x1234), ori(1, 1, 0x5678), mtc0(1, 12), mfc0(2, 12), mfc0(3, 8), mfc0(4, 15)});
    EXPECT_EQ(device->rdp.regs[4], 0x12345678u);
    EXPECT_EQ(rsp->regs[2], 0x12345678u);
    EXPECT_EQ(rsp->regs[3], 0x100u);
    EXPECT_EQ(rsp->regs[4], 0x00ABCDEFu);
}

TEST(RspCop0, Mtc0StartsDmaFromTheRsp) {
    DevicePtr device = make_device();
    RspDevice* rsp = &device->rsp;
    store_be32(device->ri.rdram + 0x800, 0xCAFEF00D);
    // Both addresses go in first because the write to register 2 starts the copy. A length field
    // of 0 still moves 8 bytes, so register 0 then reads 0x80 + 8 = 0x88.
    run(device.get(), {ori(1, 0, 0x80), mtc0(1, 0), ori(1, 0, 0x800), mtc0(1, 1), mtc0(0, 2), mfc0(2, 0)});
    EXPECT_EQ(load_be32(rsp->dmem + 0x80), 0xCAFEF00Du);
    EXPECT_EQ(rsp->regs[2], 0x88u);
}

TEST(RspCop2, ByteElementsOfMfc2AndMtc2WrapInsideTheRegister) {
    struct Case {
        u32 e;
        u32 mfc2;  // sign-extended
        // At e = 3 MFC2 joins bytes 03 and 04, and MTC2 puts AB in the low byte of lane 1 and CD
        // in the high byte of lane 2. At e = 15 the second byte is byte 0: MFC2 reads 8F 80, and
        // CD lands in lane 0.
        u16 lanes_after_mtc2[8];
    };
    // v1 holds 0x8081 0x0203 ... ; MTC2 writes 0xABCD at byte element e.
    const Case cases[] = {
        {0, 0xFFFF8081, {0xABCD, 0x0203, 0x0405, 0x0607, 0x0809, 0x0A0B, 0x0C0D, 0x0E8F}},
        {3, 0x00000304, {0x8081, 0x02AB, 0xCD05, 0x0607, 0x0809, 0x0A0B, 0x0C0D, 0x0E8F}},
        {14, 0x00000E8F, {0x8081, 0x0203, 0x0405, 0x0607, 0x0809, 0x0A0B, 0x0C0D, 0xABCD}},
        {15, 0xFFFF8F80, {0xCD81, 0x0203, 0x0405, 0x0607, 0x0809, 0x0A0B, 0x0C0D, 0x0EAB}},
    };
    for (const Case& c : cases) {
        DevicePtr device = make_device();
        RspDevice* rsp = &device->rsp;
        const u16 start[8] = {0x8081, 0x0203, 0x0405, 0x0607, 0x0809, 0x0A0B, 0x0C0D, 0x0E8F};
        std::memcpy(rsp->vu.vr[1], start, sizeof start);
        run(device.get(), {mfc2(1, 1, c.e), ori(2, 0, 0xABCD), mtc2(2, 1, c.e)});
        EXPECT_EQ(rsp->regs[1], c.mfc2) << c.e;
        for (int k = 0; k < 8; ++k) EXPECT_EQ(rsp->vu.vr[1][k], c.lanes_after_mtc2[k]) << c.e << " lane " << k;
    }
}

TEST(RspCop2, Cfc2PacksTheFlagLanes) {
    DevicePtr device = make_device();
    RspDevice* rsp = &device->rsp;
    RspVectorState& vu = rsp->vu;
    // A set flag is a lane of all ones. Lane k of the carry, compare and VCE planes becomes bit k,
    // and lane k of the not-equal and clip planes bit k + 8, so compare lane 1 and clip lane 0
    // give 0x0102.
    vu.vco_carry[0] = 0xFFFF;
    vu.vco_ne[7] = 0xFFFF;
    vu.vcc_compare[1] = 0xFFFF;
    vu.vcc_clip[0] = 0xFFFF;
    vu.vce[6] = 0xFFFF;
    run(device.get(), {cfc2(1, 0), cfc2(2, 1), cfc2(3, 2), cfc2(4, 3), cfc2(5, 4)});
    EXPECT_EQ(rsp->regs[1], 0xFFFF8001u);  // not-equal lane 7 in bit 15, sign-extended
    EXPECT_EQ(rsp->regs[2], 0x0102u);
    EXPECT_EQ(rsp->regs[3], 0x0040u);
    EXPECT_EQ(rsp->regs[4], 0x0040u);
    EXPECT_EQ(rsp->regs[5], 0xFFFF8001u);  // rd 4 selects VCO again
}
