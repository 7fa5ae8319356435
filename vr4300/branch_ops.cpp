// Branches and jumps. A branch writes only the next fetch pc; its delay slot is the word RF fetches in
// the same cycle. A likely branch that is not taken clears the keep mask, which turns that word into 0.
// A branch or jump to itself (BEQ/BEQL r0, r0, -1, or J/JAL to its own address) is an idle loop: instead
// of a link it writes 5 to `resume_slot`, and from its write-back on only Count and the interrupt test run.
#include "vr4300/inline_ops.h"

using namespace mips_field;

namespace {

constexpr u32 kLinkRegister = 31;

}  // namespace

int vr4300_op_bgez_bltz(Vr4300Device* vr, u32 iw, u64 rs, u64) {
    vr4300_branch(vr, iw, bit(iw, 16) != (static_cast<i64>(rs) < 0), bit(iw, 17));
    return 0;
}

int vr4300_op_bgezal_bltzal(Vr4300Device* vr, u32 iw, u64 rs, u64) {
    vr4300_set_result(vr, kLinkRegister, vr4300_own_pc(vr) + 8);
    vr4300_branch(vr, iw, bit(iw, 16) != (static_cast<i64>(rs) < 0), bit(iw, 17));
    return 0;
}

int vr4300_op_bgtz_blez(Vr4300Device* vr, u32 iw, u64 rs, u64) {
    vr4300_branch(vr, iw, bit(iw, 26) != (static_cast<i64>(rs) <= 0), bit(iw, 30));
    return 0;
}

int vr4300_op_j_jal(Vr4300Device* vr, u32 iw, u64, u64) {
    u64 pc = vr4300_own_pc(vr);
    u64 target = (pc & ~0x0FFFFFFFull) | (static_cast<u64>(iw & 0x03FFFFFF) << 2);
    vr4300_jump(vr, target);
    if (target == pc)
        vr4300_set_result(vr, kRegResumeSlot, kResumeIdle);
    else
        vr4300_set_result(vr, bit(iw, 26) ? kLinkRegister : 0, pc + 8);
    return 0;
}

int vr4300_op_jr_jalr(Vr4300Device* vr, u32 iw, u64 rs, u64) {
    vr4300_jump(vr, rs);
    vr4300_set_result(vr, bit(iw, 0) ? rd(iw) : 0, vr4300_own_pc(vr) + 8);
    return 0;
}
