// The vector unit driven by microcode through the RSP's own step: operands come from DMEM by LQV, the
// results go back by SQV and SW, so the values pass the pipeline the way a program sees them.
#include <gtest/gtest.h>

#include "rsp_program.h"
#include "support/machine.h"

using namespace rspasm;

namespace {

constexpr u32 lqv(u32 vt, u32 line, u32 base) { return lwc2(4, vt, 0, line, base); }
constexpr u32 sqv(u32 vt, u32 line, u32 base) { return swc2(4, vt, 0, line, base); }

void store_lanes(u8* dmem, std::initializer_list<u16> lanes) {
    for (u16 lane : lanes) {
        *dmem++ = static_cast<u8>(lane >> 8);
        *dmem++ = static_cast<u8>(lane);
    }
}

u16 lane_at(const u8* dmem, int lane) { return static_cast<u16>((dmem[2 * lane] << 8) | dmem[2 * lane + 1]); }

}  // namespace

TEST(RspVectorMicrocode, AccumulatorDivideAndFlagsReachMemory) {
    DevicePtr device = make_device();
    RspDevice* rsp = &device->rsp;
    store_lanes(rsp->dmem + 0x00, {0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF});
    store_lanes(rsp->dmem + 0x10, {0x0001, 0x0000, 0x0003, 0, 0, 0, 0, 0});
    store_lanes(rsp->dmem + 0x20, {5, 7, 7, 1, 0, 0, 0, 0});
    store_lanes(rsp->dmem + 0x30, {7, 7, 5, 0xFFFF, 0, 0, 0, 0});
    rsp_load_imem(device.get(), 0,
                  {lqv(1, 0, 0),         lqv(6, 1, 0),   vop(7, 2, 1, 1, 0),  // VMUDH v2, v1, v1
                   vop(15, 2, 1, 1, 0),                                       // VMADH v2, v1, v1
                   vop(15, 2, 1, 1, 0),   // VMADH v2, v1, v1: the 48-bit sum wraps negative
                   vop(29, 3, 0, 0, 8),   // VSAR v3: high plane
                   vop(29, 4, 0, 0, 9),   // VSAR v4: mid plane
                   vop(29, 5, 0, 0, 10),  // VSAR v5: low plane
                   sqv(2, 4, 0),         sqv(3, 5, 0),   sqv(4, 6, 0),       sqv(5, 7, 0),
                   vop(50, 7, 0, 6, 8),   // VRCPH v7[0], v6[0]: DIV_IN = 1
                   vop(49, 7, 1, 6, 9),   // VRCPL v7[1], v6[1]: 1 / 0x0001:0000
                   vop(48, 7, 3, 6, 10),  // VRCP  v7[3], v6[2]: 1 / 3
                   vop(50, 7, 4, 6, 8),   // VRCPH v7[4]: the high half of 1 / 3
                   sqv(7, 8, 0),         lqv(8, 2, 0),   lqv(9, 3, 0),       vop(21, 10, 8, 9, 0),  // VSUBC v10, v8, v9
                   cfc2(1, 0),           sw(1, 0x90, 0), sqv(10, 10, 0),     brk()});
    rsp_start(device.get());
    ASSERT_LE(rsp_run_until_halt(rsp, 200), 200);

    const struct {
        u32 address;
        u16 lanes[8];
    } kExpected[] = {
        {0x40, {0x8000, 0x8000, 0x8000, 0x8000, 0x8000, 0x8000, 0x8000, 0x8000}},  // clamp of BFFD:0003
        {0x50, {0xBFFD, 0xBFFD, 0xBFFD, 0xBFFD, 0xBFFD, 0xBFFD, 0xBFFD, 0xBFFD}},
        {0x60, {0x0003, 0x0003, 0x0003, 0x0003, 0x0003, 0x0003, 0x0003, 0x0003}},
        {0x70, {0, 0, 0, 0, 0, 0, 0, 0}},
        {0x80, {0x0000, 0x7FFF, 0x0000, 0xA000, 0x2AAA, 0, 0, 0}},
        {0xA0, {0xFFFE, 0x0000, 0x0002, 0x0002, 0, 0, 0, 0}},
    };
    for (const auto& line : kExpected)
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(lane_at(rsp->dmem + line.address, k), line.lanes[k]) << std::hex << line.address << " lane " << k;
    EXPECT_EQ(load_be32(rsp->dmem + 0x90), 0x00000D09u);  // VCO: not-equal lanes 0, 2, 3; borrow lanes 0, 3
}
