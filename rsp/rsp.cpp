#include "rsp/rsp.h"

// The record is zero from the allocation; the RSP starts halted. The predecode cache starts as the
// decode of the zero words in IMEM.
void rsp_init(RspDevice* rsp, Device* device) {
    rsp->device = device;
    rsp->regs[kRspRegSp + SpReg::STATUS] = SpStatus::HALT;
    for (u32 k = 0; k < kRspImemWords; ++k) rsp_write_imem_word(rsp, k, 0);
    rsp_clear_pipeline(rsp);
}
