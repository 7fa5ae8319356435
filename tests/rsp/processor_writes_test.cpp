// Two-thread mode: the processor's IMEM writes and restarts wait until the RCP thread takes them before
// its next step, and then act as they would have between the two steps.
#include <gtest/gtest.h>

#include "rsp_program.h"
#include "support/machine.h"

using namespace rspasm;

namespace {

// One RCP-thread step: what the processor left first, then the step.
void rcp_step(RspDevice* rsp) {
    rsp_take_processor_writes(rsp);
    rsp_step(rsp);
}

}  // namespace

// The run of RspStep's test of rewritten fetched instructions, with the processor's writes made at
// once (single thread) or taken before the next step (two threads): the same registers either way.
TEST(RspProcessorWrites, ImemWritesTakenBeforeTheNextStepActAsWritesBetweenTheSteps) {
    for (bool shared : {false, true}) {
        DevicePtr device = make_device();
        RspDevice* rsp = &device->rsp;
        rsp_share_with_processor(rsp, shared);
        rsp_load_imem(device.get(), 0, {addiu(1, 0, 1), addiu(2, 0, 2), addiu(3, 0, 3), addiu(4, 0, 4), brk()});
        EXPECT_EQ(rsp->predecode[0].iw, shared ? nop() : addiu(1, 0, 1)) << "decoded only when taken: " << shared;
        EXPECT_EQ(rsp_imem_load(rsp, 0), addiu(1, 0, 1)) << "the word itself is stored at once";
        rsp_start(device.get());
        rcp_step(rsp);
        rcp_step(rsp);
        rsp_load_imem(device.get(), 0, {addiu(1, 0, 100), addiu(2, 0, 200), addiu(3, 0, 300)});
        rcp_step(rsp);
        rsp_load_imem(device.get(), 8, {addiu(3, 0, 333)});
        int steps = 0;
        while (!rsp_halted(rsp) && ++steps < 50) rcp_step(rsp);
        EXPECT_TRUE(rsp_halted(rsp)) << shared;
        EXPECT_EQ(rsp->regs[1], 1u) << shared;
        EXPECT_EQ(rsp->regs[2], 2u) << shared;
        EXPECT_EQ(rsp->regs[3], 300u) << shared;
        EXPECT_EQ(rsp->regs[4], 4u) << shared;
        EXPECT_EQ(rsp->predecode[2].iw, addiu(3, 0, 333)) << shared;
    }
}

// A STATUS write that clears halt while the RSP runs restarts it at IMEM 0. Shared with the processor,
// the pipeline keeps running until the RCP thread takes the restart.
TEST(RspProcessorWrites, ARestartIsCarriedOutBeforeTheNextStep) {
    DevicePtr device = make_device();
    RspDevice* rsp = &device->rsp;
    rsp_share_with_processor(rsp, true);
    rsp_load_imem(device.get(), 0, {addiu(1, 1, 1), addiu(2, 2, 1), addiu(3, 3, 1), addiu(4, 4, 1), brk()});
    rsp_start(device.get());
    // Six steps: the first two increments have been written back, the next two are still in the
    // pipeline, which a restart empties.
    for (int i = 0; i < 6; ++i) rcp_step(rsp);
    rsp_start(device.get());  // again, while it runs
    EXPECT_EQ(rsp->if_rf.fetch_pc, 24u) << "the pipeline is not touched from the processor's side";
    int steps = 0;
    while (!rsp_halted(rsp) && ++steps < 50) rcp_step(rsp);
    const u32 expected[] = {0, 2, 2, 1, 1};  // without the restart: 1, 1, 1, 1
    for (u32 r = 1; r <= 4; ++r) EXPECT_EQ(rsp->regs[r], expected[r]) << "r" << r;
}

// Ending the sharing carries out whatever still waits, so the RSP is as the processor left it.
TEST(RspProcessorWrites, EndingTheSharingCarriesOutWhatWaits) {
    DevicePtr device = make_device();
    RspDevice* rsp = &device->rsp;
    rsp_share_with_processor(rsp, true);
    rsp_load_imem(device.get(), 0x40, {addiu(5, 0, 5)});
    rsp_load_imem(device.get(), 0xFFC, {addiu(6, 0, 6)});
    EXPECT_EQ(rsp->predecode[0x10].iw, nop());
    rsp_share_with_processor(rsp, false);
    EXPECT_EQ(rsp->predecode[0x10].iw, addiu(5, 0, 5));
    EXPECT_EQ(rsp->predecode[0x3FF].iw, addiu(6, 0, 6));
    rsp_load_imem(device.get(), 0x40, {addiu(7, 0, 7)});
    EXPECT_EQ(rsp->predecode[0x10].iw, addiu(7, 0, 7)) << "written at once again";
}
