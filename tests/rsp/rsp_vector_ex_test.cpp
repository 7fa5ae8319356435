// EX's operand fetch for a vector computational instruction: vt reaches the function permuted by the
// element field, at every element, through the pipeline itself.
#include <gtest/gtest.h>

#include "rsp_program.h"
#include "support/machine.h"

using namespace rspasm;

namespace {

// The lane of vt that lane `lane` of vt' takes for element field e.
u32 source_lane(u32 e, u32 lane) {
    if (e >= 8) return e - 8;                 // broadcast
    if (e >= 4) return (lane & 4) | (e - 4);  // one lane of each half
    if (e >= 2) return (lane & 6) | (e - 2);  // the even or odd lane of each pair
    return lane;
}

}  // namespace

TEST(RspVectorEx, VtIsPermutedByEveryElementField) {
    constexpr u32 kVor = 42;
    for (u32 e = 0; e < 16; ++e) {
        DevicePtr device = make_device();
        RspDevice* rsp = &device->rsp;
        for (u32 lane = 0; lane < 8; ++lane) {
            rsp->vu.vr[0][lane] = 0;
            rsp->vu.vr[2][lane] = static_cast<u16>(0x1001 + 0x1111 * lane);
        }
        rsp_load_imem(device.get(), 0, {vop(kVor, 3, 0, 2, e), brk()});  // VOR v3, v0, v2[e]
        rsp_start(device.get());
        ASSERT_LE(rsp_run_until_halt(rsp, 20), 20) << "element " << e;
        for (u32 lane = 0; lane < 8; ++lane)
            EXPECT_EQ(rsp->vu.vr[3][lane], rsp->vu.vr[2][source_lane(e, lane)]) << "element " << e << " lane " << lane;
    }
}
