// Vector loads and stores through the pipeline, against the reference model and the hardware's examples.
#include <gtest/gtest.h>

#include <random>

#include "rsp_program.h"
#include "support/machine.h"
#include "vector_memory_model.h"

using namespace rspasm;

namespace {

u8 vr_byte(const RspDevice* rsp, u32 reg, u32 j) { return reinterpret_cast<const u8*>(rsp->vu.vr[reg])[j ^ 1]; }

void set_vr_byte(RspDevice* rsp, u32 reg, u32 j, u8 value) { reinterpret_cast<u8*>(rsp->vu.vr[reg])[j ^ 1] = value; }

// Runs one instruction (then BREAK) with r1 = base.
void run_one(Device* device, u32 iw, u32 base) {
    RspDevice* rsp = &device->rsp;
    rsp->regs[1] = base;
    rsp_load_imem(device, 0, {iw, brk()});
    rsp_start(device);
    ASSERT_LE(rsp_run_until_halt(rsp, 20), 20);
}

class VectorMemory : public ::testing::Test {
protected:
    void SetUp() override {
        device = make_device();
        rsp = &device->rsp;
    }

    // Random registers and DMEM, the same in the device and the model.
    void randomise(std::mt19937& rng) {
        for (u32 r = 0; r < 32; ++r)
            for (u32 j = 0; j < 16; ++j) {
                model.vr[r][j] = static_cast<u8>(rng());
                set_vr_byte(rsp, r, j, model.vr[r][j]);
            }
        for (u32 x = 0; x < 4096; ++x) model.dmem[x] = rsp->dmem[x] = static_cast<u8>(rng());
    }

    ::testing::AssertionResult matches_model() const {
        for (u32 r = 0; r < 32; ++r)
            for (u32 j = 0; j < 16; ++j)
                if (vr_byte(rsp, r, j) != model.vr[r][j])
                    return ::testing::AssertionFailure() << "VR" << r << " byte " << j;
        for (u32 x = 0; x < 4096; ++x)
            if (rsp->dmem[x] != model.dmem[x]) return ::testing::AssertionFailure() << "DMEM " << std::hex << x;
        return ::testing::AssertionSuccess();
    }

    DevicePtr device;
    RspDevice* rsp = nullptr;
    VecMemModel model{};
};

}  // namespace

// Every form and element over addresses at both ends of DMEM and every alignment in between.
TEST_F(VectorMemory, EveryFormAndElementMatchesTheModelAcrossAddresses) {
    std::mt19937 rng(0x5EED);
    std::vector<u32> addresses;
    for (u32 a = 0xFE0; a <= 0xFFF; ++a) addresses.push_back(a);
    for (u32 a = 0x000; a < 0x020; ++a) addresses.push_back(a);
    for (int i = 0; i < 8; ++i) addresses.push_back(rng() & 0xFFF);
    for (u32 store = 0; store < 2; ++store)
        for (u32 form = 0; form < 12; ++form)
            for (u32 e = 0; e < 16; ++e)
                for (u32 a : addresses) {
                    randomise(rng);
                    const u32 vt = rng() & 31;
                    const u32 iw = store ? swc2(form, vt, e, 0, 1) : lwc2(form, vt, e, 0, 1);
                    const u32 base = a | (rng() & 0xFFFFF000);  // high bits of the address play no part
                    run_one(device.get(), iw, base);
                    vec_mem_model_execute(model, iw, base);
                    ASSERT_TRUE(matches_model())
                        << (store ? "store" : "load") << " form " << form << " e " << e << " a " << std::hex << a;
                }
}

// The signed 7-bit offset is scaled by the access size of each form.
TEST_F(VectorMemory, ScaledOffsetsMatchTheModel) {
    std::mt19937 rng(0xD15C);
    for (int i = 0; i < 3000; ++i) {
        randomise(rng);
        const u32 form = rng() % 8, offset = rng() & 0x7F, e = rng() & 15, vt = rng() & 31, base = rng();
        const u32 iw = (rng() & 1) ? swc2(form, vt, e, offset, 1) : lwc2(form, vt, e, offset, 1);
        run_one(device.get(), iw, base);
        vec_mem_model_execute(model, iw, base);
        ASSERT_TRUE(matches_model()) << std::hex << iw << " base " << base;
    }
}

TEST_F(VectorMemory, HardwareExamples) {
    for (u32 x = 0; x < 4096; ++x) rsp->dmem[x] = static_cast<u8>(x * 3 + 1);
    auto D = [&](u32 x) { return static_cast<u8>(x * 3 + 1); };
    auto clear_v2 = [&] { std::memset(rsp->vu.vr[2], 0, 16); };

    clear_v2();
    run_one(device.get(), lwc2(0, 2, 5, 0, 1), 0x103);  // LBV e5
    for (u32 j = 0; j < 16; ++j) EXPECT_EQ(vr_byte(rsp, 2, j), j == 5 ? D(0x103) : 0) << j;

    clear_v2();
    run_one(device.get(), lwc2(3, 2, 12, 0, 1), 0x100);  // LDV e12: four bytes dropped
    for (u32 j = 0; j < 16; ++j) EXPECT_EQ(vr_byte(rsp, 2, j), j >= 12 ? D(0x100 + j - 12) : 0) << j;

    for (u32 j = 0; j < 16; ++j) set_vr_byte(rsp, 2, j, static_cast<u8>(0xA0 + j));
    run_one(device.get(), swc2(3, 2, 12, 0, 1), 0x100);  // SDV e12 wraps around the register
    const u8 sdv[8] = {0xAC, 0xAD, 0xAE, 0xAF, 0xA0, 0xA1, 0xA2, 0xA3};
    for (u32 i = 0; i < 8; ++i) EXPECT_EQ(rsp->dmem[0x100 + i], sdv[i]) << i;

    clear_v2();
    run_one(device.get(), lwc2(1, 2, 0, 0, 1), 0xFFF);  // LSV at the last byte
    EXPECT_EQ(vr_byte(rsp, 2, 0), D(0xFFF));
    EXPECT_EQ(vr_byte(rsp, 2, 1), rsp->dmem[0]);

    clear_v2();
    run_one(device.get(), lwc2(4, 2, 0, 0, 1), 0x205);  // LQV then LRV: an unaligned 16 bytes
    run_one(device.get(), lwc2(5, 2, 0, 0, 1), 0x215);
    for (u32 j = 0; j < 16; ++j) EXPECT_EQ(vr_byte(rsp, 2, j), D(0x205 + j)) << j;

    clear_v2();
    run_one(device.get(), lwc2(4, 2, 2, 0, 1), 0x300);  // LQV e2 wraps around the register
    for (u32 j = 0; j < 16; ++j) EXPECT_EQ(vr_byte(rsp, 2, j), D(0x300 + ((j - 2) & 15))) << j;

    run_one(device.get(), lwc2(6, 2, 0, 0, 1), 0x203);  // LPV
    for (u32 i = 0; i < 8; ++i) EXPECT_EQ(rsp->vu.vr[2][i], D(0x203 + i) << 8) << i;
    run_one(device.get(), lwc2(7, 2, 0, 0, 1), 0x203);  // LUV
    for (u32 i = 0; i < 8; ++i) EXPECT_EQ(rsp->vu.vr[2][i], D(0x203 + i) << 7) << i;

    for (u32 i = 0; i < 8; ++i) rsp->vu.vr[2][i] = 0x4080;
    run_one(device.get(), swc2(7, 2, 0, 0, 1), 0x400);  // SUV takes bits 14-7
    run_one(device.get(), swc2(6, 2, 0, 0, 1), 0x408);  // SPV takes bits 15-8
    for (u32 i = 0; i < 8; ++i) {
        EXPECT_EQ(rsp->dmem[0x400 + i], 0x81) << i;
        EXPECT_EQ(rsp->dmem[0x408 + i], 0x40) << i;
    }
}

// A vector load lands at DF, before the next instruction's EX: a vector op right behind it sees the data.
TEST_F(VectorMemory, LoadedRegisterIsReadByTheNextInstruction) {
    store_be32(rsp->dmem + 0x20, 0x12345678);
    rsp->regs[1] = 0x20;
    rsp_load_imem(device.get(), 0, {lwc2(2, 3, 0, 0, 1), mfc2(4, 3, 1), brk()});
    rsp_start(device.get());
    ASSERT_LE(rsp_run_until_halt(rsp, 20), 20);
    EXPECT_EQ(rsp->regs[4], 0x3456u);
}
