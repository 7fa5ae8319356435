// Coprocessor 1: the computational, conversion and compare instructions, the moves and BC1.
//
// The operands arrive through the decode flags: `fs_value` is floating-point register fs and `ft_value`
// register ft (both made even when Status.FR is clear), or the general register rt for the moves to
// the unit. Results go through the normal write-back to 64 + fd. Only the compare condition (FCR31
// bit 23) of the control register is ever written by the unit; no floating-point exception is raised.
#include "core/mips_fields.h"
#include "vr4300/decode.h"
#include "vr4300/fpu_math.h"

namespace {

constexpr u32 kFmtS = 16, kFmtD = 17, kFmtW = 20, kFmtL = 21;
constexpr u64 kFcr31Condition = 0x00800000;

namespace field = mips_field;

inline bool fr_clear(const Vr4300Device* vr) { return (vr->regs[kRegCp0 + Cp0::Status] & kStatusFR) == 0; }
inline u32 low(u64 v) { return static_cast<u32>(v); }

// FCR31 as an instruction in EX sees it: the value about to be written back, else the register.
inline u64 fcr31_forwarded(const Vr4300Device* vr) {
    return vr->writeback.dest == kRegFcr31 ? vr->writeback.result : vr->regs[kRegFcr31];
}

inline void write(Vr4300Device* vr, u32 dest, u64 value) {
    vr->result.result = value;
    vr->result.dest = dest;
}

// A result to fd, then `extra` stall cycles (RF and IC run again when they are over).
inline int finish(Vr4300Device* vr, u32 iw, u64 value, u32 extra) {
    write(vr, kRegFpr + field::fd(iw), value);
    if (extra == 0) return 0;
    vr->stall_count = extra;
    vr->regs[kRegResumeSlot] = kResumeFromRf;
    return 1;
}

template <typename S, typename D>
inline int arithmetic(Vr4300Device* vr, u32 iw, u64 fs, u64 ft, S single, D dbl, u32 extra_s, u32 extra_d) {
    switch (field::fmt(iw)) {
        case kFmtS: return finish(vr, iw, single(low(fs), low(ft)), extra_s);
        case kFmtD: return finish(vr, iw, dbl(fs, ft), extra_d);
        default: return 0;  // no such format: nothing happens
    }
}

inline int to_integer(Vr4300Device* vr, u32 iw, u64 fs, FpuRounding rounding, bool to_long) {
    const u32 fmt = field::fmt(iw);
    if (fmt != kFmtS && fmt != kFmtD) return 0;
    u64 value;
    if (to_long) {
        value = fmt == kFmtS ? vr4300_fpu_l_from_s(low(fs), rounding) : vr4300_fpu_l_from_d(fs, rounding);
    } else {
        value = fmt == kFmtS ? vr4300_fpu_w_from_s(low(fs), rounding) : vr4300_fpu_w_from_d(fs, rounding);
    }
    return finish(vr, iw, value, 4);
}

inline int compare(Vr4300Device* vr, u32 iw, u64 fs, u64 ft, u32 condition_mask) {
    u32 relation;
    switch (field::fmt(iw)) {
        case kFmtS: relation = vr4300_fpu_relation_s(low(fs), low(ft)); break;
        case kFmtD: relation = vr4300_fpu_relation_d(fs, ft); break;
        default: return 0;
    }
    const u64 condition = (relation & condition_mask) ? kFcr31Condition : 0;
    write(vr, kRegFcr31, (fcr31_forwarded(vr) & ~kFcr31Condition) | condition);
    return 0;
}

}  // namespace

int vr4300_op_add_fmt(Vr4300Device* vr, u32 iw, u64 fs, u64 ft) {
    return arithmetic(vr, iw, fs, ft, vr4300_fpu_add_s, vr4300_fpu_add_d, 2, 2);
}
int vr4300_op_sub_fmt(Vr4300Device* vr, u32 iw, u64 fs, u64 ft) {
    return arithmetic(vr, iw, fs, ft, vr4300_fpu_sub_s, vr4300_fpu_sub_d, 2, 2);
}
int vr4300_op_mul_fmt(Vr4300Device* vr, u32 iw, u64 fs, u64 ft) {
    return arithmetic(vr, iw, fs, ft, vr4300_fpu_mul_s, vr4300_fpu_mul_d, 4, 7);
}
int vr4300_op_div_fmt(Vr4300Device* vr, u32 iw, u64 fs, u64 ft) {
    return arithmetic(vr, iw, fs, ft, vr4300_fpu_div_s, vr4300_fpu_div_d, 28, 57);
}
int vr4300_op_sqrt_fmt(Vr4300Device* vr, u32 iw, u64 fs, u64) {
    return arithmetic(
        vr, iw, fs, 0, [](u32 a, u32) { return vr4300_fpu_sqrt_s(a); }, [](u64 a, u64) { return vr4300_fpu_sqrt_d(a); },
        28, 57);
}
int vr4300_op_abs_fmt(Vr4300Device* vr, u32 iw, u64 fs, u64) {
    return arithmetic(
        vr, iw, fs, 0, [](u32 a, u32) { return vr4300_fpu_abs_s(a); }, [](u64 a, u64) { return vr4300_fpu_abs_d(a); },
        2, 2);
}
int vr4300_op_neg_fmt(Vr4300Device* vr, u32 iw, u64 fs, u64) {
    return arithmetic(
        vr, iw, fs, 0, [](u32 a, u32) { return vr4300_fpu_neg_s(a); }, [](u64 a, u64) { return vr4300_fpu_neg_d(a); },
        0, 0);
}
// MOV does not look at fmt: the 64 bits move unchanged.
int vr4300_op_mov_fmt(Vr4300Device* vr, u32 iw, u64 fs, u64) { return finish(vr, iw, fs, 0); }

int vr4300_op_cvt_s_fmt(Vr4300Device* vr, u32 iw, u64 fs, u64) {
    switch (field::fmt(iw)) {
        case kFmtD: return finish(vr, iw, vr4300_fpu_s_from_d(fs), 1);
        case kFmtW: return finish(vr, iw, vr4300_fpu_s_from_w(low(fs)), 4);
        case kFmtL: return finish(vr, iw, vr4300_fpu_s_from_l(fs), 4);
        default: return 0;
    }
}
int vr4300_op_cvt_d_fmt(Vr4300Device* vr, u32 iw, u64 fs, u64) {
    switch (field::fmt(iw)) {
        case kFmtS: return finish(vr, iw, vr4300_fpu_d_from_s(low(fs)), 0);
        case kFmtW: return finish(vr, iw, vr4300_fpu_d_from_w(low(fs)), 4);
        case kFmtL: return finish(vr, iw, vr4300_fpu_d_from_l(fs), 4);
        default: return 0;
    }
}
int vr4300_op_cvt_w_fmt(Vr4300Device* vr, u32 iw, u64 fs, u64) {
    return to_integer(vr, iw, fs, FpuRounding::Nearest, false);
}
int vr4300_op_cvt_l_fmt(Vr4300Device* vr, u32 iw, u64 fs, u64) {
    return to_integer(vr, iw, fs, FpuRounding::Nearest, true);
}
int vr4300_op_round_w_fmt(Vr4300Device* vr, u32 iw, u64 fs, u64) {
    return to_integer(vr, iw, fs, FpuRounding::Nearest, false);
}
int vr4300_op_round_l_fmt(Vr4300Device* vr, u32 iw, u64 fs, u64) {
    return to_integer(vr, iw, fs, FpuRounding::Nearest, true);
}
int vr4300_op_trunc_w_fmt(Vr4300Device* vr, u32 iw, u64 fs, u64) {
    return to_integer(vr, iw, fs, FpuRounding::Zero, false);
}
int vr4300_op_trunc_l_fmt(Vr4300Device* vr, u32 iw, u64 fs, u64) {
    return to_integer(vr, iw, fs, FpuRounding::Zero, true);
}
int vr4300_op_ceil_w_fmt(Vr4300Device* vr, u32 iw, u64 fs, u64) {
    return to_integer(vr, iw, fs, FpuRounding::Up, false);
}
int vr4300_op_ceil_l_fmt(Vr4300Device* vr, u32 iw, u64 fs, u64) {
    return to_integer(vr, iw, fs, FpuRounding::Up, true);
}
int vr4300_op_floor_w_fmt(Vr4300Device* vr, u32 iw, u64 fs, u64) {
    return to_integer(vr, iw, fs, FpuRounding::Down, false);
}
int vr4300_op_floor_l_fmt(Vr4300Device* vr, u32 iw, u64 fs, u64) {
    return to_integer(vr, iw, fs, FpuRounding::Down, true);
}

// The compare conditions as cond-field bits: unordered 1, equal 2, less 4.
int vr4300_op_c_f_fmt(Vr4300Device* vr, u32 iw, u64 fs, u64 ft) { return compare(vr, iw, fs, ft, 0); }
int vr4300_op_c_un_fmt(Vr4300Device* vr, u32 iw, u64 fs, u64 ft) {
    return compare(vr, iw, fs, ft, FpuRelation::Unordered);
}
int vr4300_op_c_eq_fmt(Vr4300Device* vr, u32 iw, u64 fs, u64 ft) { return compare(vr, iw, fs, ft, FpuRelation::Equal); }
int vr4300_op_c_ueq_fmt(Vr4300Device* vr, u32 iw, u64 fs, u64 ft) {
    return compare(vr, iw, fs, ft, FpuRelation::Unordered | FpuRelation::Equal);
}
int vr4300_op_c_lt_fmt(Vr4300Device* vr, u32 iw, u64 fs, u64 ft) { return compare(vr, iw, fs, ft, FpuRelation::Less); }
int vr4300_op_c_ult_fmt(Vr4300Device* vr, u32 iw, u64 fs, u64 ft) {
    return compare(vr, iw, fs, ft, FpuRelation::Unordered | FpuRelation::Less);
}
int vr4300_op_c_le_fmt(Vr4300Device* vr, u32 iw, u64 fs, u64 ft) {
    return compare(vr, iw, fs, ft, FpuRelation::Equal | FpuRelation::Less);
}
int vr4300_op_c_ule_fmt(Vr4300Device* vr, u32 iw, u64 fs, u64 ft) {
    return compare(vr, iw, fs, ft, FpuRelation::Unordered | FpuRelation::Equal | FpuRelation::Less);
}

// With FR clear an odd fs names the upper half of the even register below it (`fs_value` is already
// that even register).
int vr4300_op_mfc1(Vr4300Device* vr, u32 iw, u64 fs_value, u64) {
    const bool upper = fr_clear(vr) && (field::fs(iw) & 1);
    write(vr, field::rt(iw), sext32(low(upper ? fs_value >> 32 : fs_value)));
    return 0;
}
int vr4300_op_dmfc1(Vr4300Device* vr, u32 iw, u64 fs_value, u64) {
    write(vr, field::rt(iw), fs_value);
    return 0;
}
int vr4300_op_mtc1(Vr4300Device* vr, u32 iw, u64 fs_value, u64 rt_value) {
    const u32 fs = field::fs(iw);
    if (!fr_clear(vr)) {
        write(vr, kRegFpr + fs, sext32(low(rt_value)));
    } else if (fs & 1) {
        write(vr, kRegFpr + (fs & ~1u), (fs_value & 0xFFFFFFFFull) | (rt_value << 32));
    } else {
        write(vr, kRegFpr + fs, (fs_value & 0xFFFFFFFF00000000ull) | low(rt_value));
    }
    return 0;
}
int vr4300_op_dmtc1(Vr4300Device* vr, u32 iw, u64, u64 rt_value) {
    write(vr, kRegFpr + field::fs(iw), rt_value);
    return 0;
}
int vr4300_op_cfc1(Vr4300Device* vr, u32 iw, u64, u64) {
    const u32 fs = field::fs(iw);
    const u64 value = fs == 0 ? vr->regs[kRegFcr0] : fs == 31 ? fcr31_forwarded(vr) : 0;
    write(vr, field::rt(iw), sext32(low(value)));
    return 0;
}
int vr4300_op_ctc1(Vr4300Device* vr, u32 iw, u64, u64 rt_value) {
    if (field::fs(iw) == 31) write(vr, kRegFcr31, rt_value);
    return 0;
}

// BC1F, BC1T (iw bit 16 = the condition that takes the branch) and the likely forms (iw bit 17), which
// nullify the delay slot when the branch is not taken.
int vr4300_op_bc1(Vr4300Device* vr, u32 iw, u64, u64) {
    const u32 condition = (fcr31_forwarded(vr) & kFcr31Condition) ? 1 : 0;
    if (condition == (field::rt(iw) & 1)) {
        vr4300_jump(vr, vr->result.common.pc + 4 + (sext16(static_cast<u16>(iw)) << 2));
    } else if (iw & 0x20000) {
        vr4300_nullify_next_fetch(vr);
    }
    return 0;
}
