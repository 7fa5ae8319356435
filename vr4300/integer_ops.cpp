// Integer arithmetic, logic, shifts, multiply and divide, and the HI/LO moves. All arithmetic is on
// 64-bit registers; the 32-bit forms sign-extend their 32-bit result. Nothing traps: ADD, SUB, ADDI, DADD,
// DSUB and DADDI behave as their unsigned twins, and a zero divisor gives what the divider's steps leave.
#include "vr4300/inline_ops.h"

using namespace mips_field;

namespace {
// Cycle counts handed to vr4300_multi_cycle as the last step of an operation, once LO and HI
// already hold the result. The 32-bit multiply has no such count and returns 0.
constexpr u32 kDmultCycles = 7;
constexpr u32 kDivCycles = 36;
constexpr u32 kDdivCycles = 68;

// Clears bits 32-63, so the unsigned 32-bit multiply and divide ignore whatever the upper register
// halves hold.
u64 lo32(u64 v) { return static_cast<u32>(v); }

// A zero divisor is not trapped: the divider's steps then all set their quotient bit and subtract
// nothing, so the quotient is all ones (the signed forms give +1 instead for a negative dividend) and
// the remainder is the dividend; the 32-bit forms sign-extend both from 32 bits.
constexpr u64 kQuotientByZero = ~0ull;
// A dividend of 0 counts as non-negative: 5 / 0 and 0 / 0 give all ones, -5 / 0 gives 1.
u64 signed_quotient_by_zero(i64 dividend) { return dividend < 0 ? 1 : kQuotientByZero; }
}  // namespace

int vr4300_op_ignored(Vr4300Device*, u32, u64, u64) { return 0; }

int vr4300_op_addi(Vr4300Device* vr, u32 iw, u64 rs, u64) {
    // The sum is formed in 64 bits and only its low word is kept: 0x7FFFFFFF + 1 gives
    // 0xFFFFFFFF80000000.
    vr4300_set_result(vr, rt(iw), sext32(static_cast<u32>(rs + simm(iw))));
    return 0;
}

int vr4300_op_add_sub(Vr4300Device* vr, u32 iw, u64 rs, u64 rt_value) {
    // Bit 1 of the function code tells SUB (0x22) from ADD (0x20).
    return bit(iw, 1) ? vr4300_op_subu(vr, iw, rs, rt_value) : vr4300_op_addu(vr, iw, rs, rt_value);
}

int vr4300_op_daddiu(Vr4300Device* vr, u32 iw, u64 rs, u64) {
    vr4300_set_result(vr, rt(iw), rs + simm(iw));
    return 0;
}

int vr4300_op_daddi(Vr4300Device* vr, u32 iw, u64 rs, u64 rt_value) { return vr4300_op_daddiu(vr, iw, rs, rt_value); }

int vr4300_op_daddu(Vr4300Device* vr, u32 iw, u64 rs, u64 rt_value) {
    vr4300_set_result(vr, rd(iw), rs + rt_value);
    return 0;
}

int vr4300_op_dsubu(Vr4300Device* vr, u32 iw, u64 rs, u64 rt_value) {
    vr4300_set_result(vr, rd(iw), rs - rt_value);
    return 0;
}

int vr4300_op_dadd_dsub(Vr4300Device* vr, u32 iw, u64 rs, u64 rt_value) {
    return bit(iw, 1) ? vr4300_op_dsubu(vr, iw, rs, rt_value) : vr4300_op_daddu(vr, iw, rs, rt_value);
}

int vr4300_op_xori(Vr4300Device* vr, u32 iw, u64 rs, u64) {
    vr4300_set_result(vr, rt(iw), rs ^ imm(iw));
    return 0;
}

int vr4300_op_nor(Vr4300Device* vr, u32 iw, u64 rs, u64 rt_value) {
    vr4300_set_result(vr, rd(iw), ~(rs | rt_value));
    return 0;
}

int vr4300_op_slti(Vr4300Device* vr, u32 iw, u64 rs, u64) {
    // Both sides are compared as signed 64-bit values, so the upper half of rs takes part.
    vr4300_set_result(vr, rt(iw), static_cast<i64>(rs) < static_cast<i64>(simm(iw)) ? 1 : 0);
    return 0;
}

int vr4300_op_sltiu(Vr4300Device* vr, u32 iw, u64 rs, u64) {
    // The immediate is sign-extended first and then compared as unsigned: 0xFFFF stands for 2^64 -
    // 1, so every rs except that value gives 1.
    vr4300_set_result(vr, rt(iw), rs < simm(iw) ? 1 : 0);
    return 0;
}

int vr4300_op_srlv(Vr4300Device* vr, u32 iw, u64 rs, u64 rt_value) {
    // The sign extension follows the shift, so a count of 0 still turns 0x80000000 into
    // 0xFFFFFFFF80000000.
    vr4300_set_result(vr, rd(iw), sext32(static_cast<u32>(rt_value) >> (rs & 31)));
    return 0;
}

int vr4300_op_srav(Vr4300Device* vr, u32 iw, u64 rs, u64 rt_value) {
    // Narrowing to i32 before the shift makes bit 31 the sign that is shifted in, whatever bits
    // 32-63 of rt hold.
    vr4300_set_result(vr, rd(iw), sext32(static_cast<u32>(static_cast<i32>(rt_value) >> (rs & 31))));
    return 0;
}

int vr4300_op_dsll_dsll32(Vr4300Device* vr, u32 iw, u64, u64 rt_value) {
    // Bit 2 of the function code marks the "32" form. With sa at most 31 the count ends at 63,
    // below the 64 at which a C++ shift is undefined.
    vr4300_set_result(vr, rd(iw), rt_value << (sa(iw) + (bit(iw, 2) ? 32 : 0)));
    return 0;
}

int vr4300_op_dsrl_dsrl32(Vr4300Device* vr, u32 iw, u64, u64 rt_value) {
    vr4300_set_result(vr, rd(iw), rt_value >> (sa(iw) + (bit(iw, 2) ? 32 : 0)));
    return 0;
}

int vr4300_op_dsra_dsra32(Vr4300Device* vr, u32 iw, u64, u64 rt_value) {
    vr4300_set_result(vr, rd(iw), static_cast<u64>(static_cast<i64>(rt_value) >> (sa(iw) + (bit(iw, 2) ? 32 : 0))));
    return 0;
}

int vr4300_op_dsllv(Vr4300Device* vr, u32 iw, u64 rs, u64 rt_value) {
    // The mask is required: a C++ shift by 64 or more is undefined, while a register count of 64
    // must act as 0.
    vr4300_set_result(vr, rd(iw), rt_value << (rs & 63));
    return 0;
}

int vr4300_op_dsrlv(Vr4300Device* vr, u32 iw, u64 rs, u64 rt_value) {
    vr4300_set_result(vr, rd(iw), rt_value >> (rs & 63));
    return 0;
}

int vr4300_op_dsrav(Vr4300Device* vr, u32 iw, u64 rs, u64 rt_value) {
    vr4300_set_result(vr, rd(iw), static_cast<u64>(static_cast<i64>(rt_value) >> (rs & 63)));
    return 0;
}

int vr4300_op_mult_multu(Vr4300Device* vr, u32 iw, u64 rs, u64 rt_value) {
    // Bit 0 set is MULTU. Neither product can overflow 64 bits. For 0xFFFFFFFF times 2, MULTU
    // leaves HI 1 and MULT (-1 times 2) leaves HI all ones; LO is 0xFFFFFFFFFFFFFFFE in both.
    u64 p =
        bit(iw, 0)
            ? lo32(rs) * lo32(rt_value)
            : static_cast<u64>(static_cast<i64>(static_cast<i32>(rs)) * static_cast<i64>(static_cast<i32>(rt_value)));
    vr->regs[kRegLo] = sext32(static_cast<u32>(p));
    vr->regs[kRegHi] = sext32(static_cast<u32>(p >> 32));
    return 0;
}

int vr4300_op_dmult(Vr4300Device* vr, u32, u64 rs, u64 rt_value) {
    // Widening one operand before the multiplication makes it a 128-bit product; widening
    // afterwards would lose the half that goes to HI.
    __int128 p = static_cast<__int128>(static_cast<i64>(rs)) * static_cast<i64>(rt_value);
    vr->regs[kRegLo] = static_cast<u64>(p);
    vr->regs[kRegHi] = static_cast<u64>(static_cast<unsigned __int128>(p) >> 64);
    return vr4300_multi_cycle(vr, kDmultCycles);
}

int vr4300_op_dmultu(Vr4300Device* vr, u32, u64 rs, u64 rt_value) {
    unsigned __int128 p = static_cast<unsigned __int128>(rs) * rt_value;
    vr->regs[kRegLo] = static_cast<u64>(p);
    vr->regs[kRegHi] = static_cast<u64>(p >> 64);
    return vr4300_multi_cycle(vr, kDmultCycles);
}

// 32-bit operands widened to 64 bits, so 0x80000000 / -1 cannot overflow the host division.
int vr4300_op_div_divu(Vr4300Device* vr, u32 iw, u64 rs, u64 rt_value) {
    if (bit(iw, 0)) {
        u64 a = lo32(rs), b = lo32(rt_value);
        if (b != 0) {
            // Unsigned results are sign-extended from bit 31 too: 0xFFFFFFFF / 1 leaves LO all
            // ones.
            vr->regs[kRegLo] = sext32(static_cast<u32>(a / b));
            vr->regs[kRegHi] = sext32(static_cast<u32>(a % b));
        } else {
            vr->regs[kRegLo] = kQuotientByZero;
            vr->regs[kRegHi] = sext32(static_cast<u32>(a));
        }
    } else {
        i64 a = static_cast<i32>(rs), b = static_cast<i32>(rt_value);
        if (b != 0) {
            // C++ division truncates toward zero and the remainder takes the dividend's sign: -7 /
            // 2 gives LO -3 and HI -1.
            vr->regs[kRegLo] = sext32(static_cast<u32>(a / b));
            vr->regs[kRegHi] = sext32(static_cast<u32>(a % b));
        } else {
            vr->regs[kRegLo] = signed_quotient_by_zero(a);
            vr->regs[kRegHi] = static_cast<u64>(a);
        }
    }
    return vr4300_multi_cycle(vr, kDivCycles);
}

int vr4300_op_ddiv(Vr4300Device* vr, u32, u64 rs, u64 rt_value) {
    i64 a = static_cast<i64>(rs), b = static_cast<i64>(rt_value);
    // This case must be caught before the division: the quotient 2^63 does not fit i64, which is
    // undefined in C++ and faults on an x86 host.
    if (b == -1 && a == INT64_MIN) {
        vr->regs[kRegLo] = rs;  // the quotient wraps to itself; the remainder is 0
        vr->regs[kRegHi] = 0;
    } else if (b != 0) {
        vr->regs[kRegLo] = static_cast<u64>(a / b);
        vr->regs[kRegHi] = static_cast<u64>(a % b);
    } else {
        vr->regs[kRegLo] = signed_quotient_by_zero(a);
        vr->regs[kRegHi] = rs;
    }
    return vr4300_multi_cycle(vr, kDdivCycles);
}

int vr4300_op_ddivu(Vr4300Device* vr, u32, u64 rs, u64 rt_value) {
    if (rt_value != 0) {
        vr->regs[kRegLo] = rs / rt_value;
        vr->regs[kRegHi] = rs % rt_value;
    } else {
        vr->regs[kRegLo] = kQuotientByZero;
        vr->regs[kRegHi] = rs;
    }
    return vr4300_multi_cycle(vr, kDdivCycles);
}

int vr4300_op_mthi_mtlo(Vr4300Device* vr, u32 iw, u64 rs, u64) {
    // Bit 1 selects LO, the same test as in vr4300_op_mfhi_mflo. The register is written at once,
    // not through vr4300_set_result.
    vr->regs[bit(iw, 1) ? kRegLo : kRegHi] = rs;
    return 0;
}
