// Moves between the scalar registers and coprocessor 0 (the SP and DP registers) and coprocessor 2
// (the vector registers and flags), and BREAK. All of them act in EX.
#include "core/device.h"
#include "core/mi.h"
#include "core/mips_fields.h"
#include "rsp/rsp.h"

namespace {

namespace field = mips_field;

// Byte j of a vector register in its big-endian numbering (element k is bytes 2k high, 2k + 1 low).
inline u8* vr_byte(RspDevice* rsp, u32 reg, u32 j) { return reinterpret_cast<u8*>(rsp->vu.vr[reg]) + ((j & 15) ^ 1); }

inline u32 flag_bits(const u16* low_half, const u16* high_half) {
    const __m128i low = _mm_load_si128(reinterpret_cast<const __m128i*>(low_half));
    const __m128i high = _mm_load_si128(reinterpret_cast<const __m128i*>(high_half));
    return static_cast<u32>(_mm_movemask_epi8(_mm_packs_epi16(low, high)));
}

}  // namespace

RspResult rsp_op_mfc0(RspDevice* rsp, u32 iw, u32, u32) {
    return rsp_scalar_result(field::rt(iw), sp_reg_read_by_index(rsp, field::rd(iw)));
}

RspResult rsp_op_mtc0(RspDevice* rsp, u32 iw, u32, u32 rt) {
    sp_reg_write_by_index(rsp, field::rd(iw), rt);
    return kRspNoResult;
}

// Element 15's second byte lies past the register; it wraps to byte 0 of the same register.
RspResult rsp_op_mfc2(RspDevice* rsp, u32 iw, u32, u32) {
    const u32 e = field::low_element(iw), reg = field::rd(iw);
    const u16 value = static_cast<u16>((*vr_byte(rsp, reg, e) << 8) | *vr_byte(rsp, reg, e + 1));
    return rsp_scalar_result(field::rt(iw), static_cast<u32>(static_cast<i32>(static_cast<i16>(value))));
}

RspResult rsp_op_mtc2(RspDevice* rsp, u32 iw, u32, u32 rt) {
    const u32 e = field::low_element(iw), reg = field::rd(iw);
    *vr_byte(rsp, reg, e) = static_cast<u8>(rt >> 8);
    *vr_byte(rsp, reg, e + 1) = static_cast<u8>(rt);
    return kRspNoResult;
}

// The flag words: VCO = not-equal in bits 8-15 over carry in bits 0-7, VCC = clip over compare, VCE in
// bits 0-7; lane k gives bit k of each half.
RspResult rsp_op_cfc2(RspDevice* rsp, u32 iw, u32, u32) {
    const RspVectorState& vu = rsp->vu;
    u32 word;
    switch (field::rd(iw) & 3) {
        case 0: word = flag_bits(vu.vco_carry, vu.vco_ne); break;
        case 1: word = flag_bits(vu.vcc_compare, vu.vcc_clip); break;
        default: word = flag_bits(vu.vce, vu.vce_high) & 0xFF; break;
    }
    return rsp_scalar_result(field::rt(iw), static_cast<u32>(static_cast<i32>(static_cast<i16>(word))));
}

// BREAK halts at its own WB, two steps on, so the two instructions behind it still run; the interrupt
// (when enabled) is raised at once.
RspResult rsp_op_break(RspDevice* rsp, u32, u32, u32) {
    if (rsp_status_word(rsp).load(std::memory_order_acquire) & SpStatus::INTERRUPT_ON_BREAK)
        mi_raise_interrupt(&rsp->device->vr4300, MiInterruptBit::SP);
    return rsp_scalar_result(kRspRegSp + SpReg::STATUS, SpStatus::HALT | SpStatus::BROKE);
}
