/*
 * Scalar model of the vector unit, run beside the SIMD code so the two states can be compared.
 * vu_reference_from copies a machine state into the model, vu_reference_execute then advances it
 * one instruction word at a time, and vu_reference_diff or vu_reference_to takes it back to the
 * machine's layout. All state lives in the caller's VuReference, so flags, accumulator and divide
 * latches left by one call feed the next, and the order of calls matters. Divides go through
 * reference_divide, whose table entries are computed by formula in vu_reference_table_entry
 * instead of being read from the machine's table.
 */
#include "rsp/vu_reference.h"

#include <cmath>
#include <cstdio>

namespace {

using u16 = std::uint16_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;
using i32 = std::int32_t;
using i64 = std::int64_t;

// Accumulators sit in a u64 whose top 16 bits stay zero. Writes that could go outside 48 bits are
// masked with this, which is what makes sums wrap.
constexpr u64 kAccMask = (u64{1} << 48) - 1;

// Lane k of vt' takes lane kSource[e][k] of VR[vt].
constexpr int kSource[16][8] = {
    {0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 0, 2, 2, 4, 4, 6, 6}, {1, 1, 3, 3, 5, 5, 7, 7},
    {0, 0, 0, 0, 4, 4, 4, 4}, {1, 1, 1, 1, 5, 5, 5, 5}, {2, 2, 2, 2, 6, 6, 6, 6}, {3, 3, 3, 3, 7, 7, 7, 7},
    {0, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1, 1, 1}, {2, 2, 2, 2, 2, 2, 2, 2}, {3, 3, 3, 3, 3, 3, 3, 3},
    {4, 4, 4, 4, 4, 4, 4, 4}, {5, 5, 5, 5, 5, 5, 5, 5}, {6, 6, 6, 6, 6, 6, 6, 6}, {7, 7, 7, 7, 7, 7, 7, 7},
};

// Keeps the low 16 bits and reads them as signed, so 0xFFFF gives -1 whatever the upper half
// holds.
i64 sx16(u32 v) { return static_cast<std::int16_t>(static_cast<u16>(v)); }
// Bit 47 is the sign: when it is set, bits 48-63 are filled with ones, so 0xFFFFFFFFFFFE reads as
// -2.
i64 acc_signed(u64 acc) { return (acc & (u64{1} << 47)) ? static_cast<i64>(acc | ~kAccMask) : static_cast<i64>(acc); }
u64 acc_from(i64 value) { return static_cast<u64>(value) & kAccMask; }
i64 acc_h(u64 acc) { return acc_signed(acc) >> 16; }  // bits 47-16, signed
u16 acc_low(u64 acc) { return static_cast<u16>(acc); }
u16 acc_mid(u64 acc) { return static_cast<u16>(acc >> 16); }
u16 acc_high(u64 acc) { return static_cast<u16>(acc >> 32); }
// Used by the operations that leave the high and mid planes alone and replace just bits 15-0.
u64 with_low(u64 acc, u16 low) { return (acc & ~u64{0xFFFF}) | low; }
u16 clamp16(i64 v) { return static_cast<u16>(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }
bool fits16(i64 v) { return v >= -32768 && v <= 32767; }

// Scales the magnitude until bit 31 is set, looks up a table entry from the bits below it, then
// shifts the scaling back out. For x = 3 the reciprocal has s = 30, index 256 and entry 0x5555,
// giving 0x55554000 >> 1 = 0x2AAAA000.
u32 reference_divide(i64 x, bool square_root) {
    // x as a 32-bit value
    const i64 x32 = static_cast<i32>(static_cast<u32>(x));
    // Zero has to leave here, because the normalising loop below would find no set bit to stop at.
    if (x32 == 0) return 0x7FFFFFFF;
    // Without this case -32768 would be complemented to 32767 below and give a different result.
    if (x32 == -32768) return 0xFFFF0000u;
    const u32 sign = x32 < 0 ? 0xFFFFFFFFu : 0;
    // Down to -32767 the true magnitude is used. Lower values use the one's complement, one less
    // than the magnitude: -65536 becomes 65535.
    const u64 a = x32 >= -32767 ? static_cast<u64>(x32 < 0 ? -x32 : x32) : static_cast<u64>(~x32) & 0xFFFFFFFF;
    // s becomes the number of leading zeros in 32 bits, 31 for a = 1. The loop ends because a is
    // nonzero here.
    int s = 0;
    while (((a << s) & 0x80000000u) == 0) ++s;
    const u64 n = (a << s) & 0xFFFFFFFF;
    u64 r;
    if (square_root) {
        // The eight bits below the leading one fill index bits 8-1 and the parity of s fills bit
        // 0, since halving an odd exponent needs a separate entry. For x = 2, s = 30 picks entry
        // 512; for x = 4, s = 29 picks 513.
        const u64 entry = vu_reference_table_entry(512 + ((n >> 22) & 0x1FE) + (s & 1));
        r = ((entry << 14) | 0x40000000u) >> ((31 - s) >> 1);
    } else {
        // The mask drops the leading one and keeps the nine bits after it.
        const u64 entry = vu_reference_table_entry((n >> 22) & 0x1FF);
        // The entry lands in bits 29-14 under an implied one at bit 30.
        r = ((entry << 14) | 0x40000000u) >> (31 - s);
    }
    // Negative results are complemented, not negated: 1 gives 0x7FFFC000 and -1 gives 0x80003FFF.
    return static_cast<u32>(r) ^ sign;
}

}  // namespace

// Indexed by the low six bits of the instruction word. Functs without an id of their own hold 0.
const u32 kVuOpIdByFunct[64] = {
    24, 26, 38, 25, 21, 22, 23, 20,  // VMULF VMULU VRNDP VMULQ VMUDL VMUDM VMUDN VMUDH
    11, 13, 37, 12, 15, 16, 17, 14,  // VMACF VMACU VRNDN VMACQ VMADL VMADM VMADN VMADH
    2,  43, 0,  1,  3,  44, 0,  0,   // VADD VSUB - VABS VADDC VSUBC - -
    0,  0,  0,  0,  0,  42, 0,  0,   // - - - - - VSAR - -
    10, 8,  28, 9,  6,  5,  7,  19,  // VLT VEQ VNE VGE VCL VCH VCR VMRG
    4,  27, 33, 30, 45, 32, 0,  0,   // VAND VNAND VOR VNOR VXOR VNXOR - -
    34, 36, 35, 18, 39, 41, 40, 29,  // VRCP VRCPL VRCPH VMOV VRSQ VRSQL VRSQH VNOP
    0,  0,  0,  0,  0,  0,  0,  31,  // - ... funct 63
};

// Entries are 16 bits because the leading one is dropped; reference_divide puts it back. The index
// must stay below 1024.
u16 vu_reference_table_entry(u32 index) {
    if (index < 512) {
        // The formula would give 0x20000 here, which truncates to 0, so the first entry is pinned
        // to the largest value.
        if (index == 0) return 0xFFFF;
        return static_cast<u16>(((((u64{1} << 34) / (512 + index)) + 1) >> 8) & 0xFFFF);
    }
    const u32 i = index - 512;
    // Odd entries halve the operand with integer division, so index 513 works from 256 while index
    // 512 works from 512.
    const u64 a = (i % 2 == 1) ? (512 + i) / 2 : 512 + i;
    // With a at most 1022 and b near 2^18 at most, the products below stay far inside 64 bits.
    const u64 bound = u64{1} << 44;
    // Start from a floating-point estimate and walk to the smallest b that meets the bound.
    u64 b = static_cast<u64>(std::sqrt(static_cast<double>(bound) / static_cast<double>(a))) + 4;
    while (b > (u64{1} << 17) && a * b * b >= bound) --b;  // now a (b + 1)^2 >= bound fails at b - 1
    while (a * (b + 1) * (b + 1) < bound) ++b;
    if (b < (u64{1} << 17)) b = u64{1} << 17;
    // b lies between 2^17 and 2^18, so b >> 1 has bit 16 set and the mask removes just that
    // implied one. Entry 512 has b = 0x2D413, hence 0x16A09 and 0x6A09.
    return static_cast<u16>((b >> 1) & 0xFFFF);
}

// Decodes the word, copies the operands, computes into res and writes VR[vd] last. Flags and
// accumulator are changed in place along the way.
void vu_reference_execute(VuReference& r, u32 iw) {
    const u32 funct = iw & 63;
    const u32 vd = (iw >> 6) & 31, vs = (iw >> 11) & 31, vt = (iw >> 16) & 31, e = (iw >> 21) & 15;
    // Divides and VMOV take their destination lane from the vs field, not a source register.
    const u32 de = vs & 7;
    // Operands are copied before anything is written, so vd may equal vs or vt. res starts as the
    // old VR[vd], so an operation that sets one lane keeps the other seven.
    u16 s[8], t[8], res[8];
    for (int k = 0; k < 8; ++k) {
        s[k] = r.vr[vs][k];
        t[k] = r.vr[vt][kSource[e][k]];
        res[k] = r.vr[vd][k];
    }
    // Hands each lane both as signed and as unsigned numbers, and the operation picks the reading
    // it needs for either operand.
    auto each = [&](auto&& lane_fn) {
        for (int k = 0; k < 8; ++k)
            res[k] = lane_fn(k, sx16(s[k]), sx16(t[k]), static_cast<u64>(s[k]), static_cast<u64>(t[k]));
    };
    auto single_element = [&](u16 value) { res[de] = value; };
    // Uses the permuted vt in all lanes, even though the divides and VMOV read their source from
    // one unpermuted lane.
    auto accumulate_low_vt = [&] {
        for (int k = 0; k < 8; ++k) r.acc[k] = with_low(r.acc[k], t[k]);
    };
    switch (funct) {
        case 0:  // VMULF
            each([&](int k, i64 ss, i64 ts, u64, u64) {
                // The product is doubled and 0x8000 rounds it at bit 16. 0x8000 squared gives
                // 0x80008000, whose upper part 0x8000 is one too large for a signed lane and
                // clamps to 0x7FFF.
                r.acc[k] = acc_from(2 * ss * ts + 0x8000);
                return clamp16(acc_h(r.acc[k]));
            });
            break;
        case 1:  // VMULU
            each([&](int k, i64 ss, i64 ts, u64, u64) -> u16 {
                r.acc[k] = acc_from(2 * ss * ts + 0x8000);
                if (acc_signed(r.acc[k]) < 0) return 0;
                // A single doubled product is at most 0x80008000, so once the sign is ruled out
                // the high plane is zero and bit 15 of mid alone shows overflow.
                return (acc_mid(r.acc[k]) & 0x8000) ? 0xFFFF : acc_mid(r.acc[k]);
            });
            break;
        case 4:  // VMUDL
            each([&](int k, i64, i64, u64 su, u64 tu) {
                // Both operands are unsigned, so the shifted product fits in 16 bits: 0xFFFF
                // squared leaves 0xFFFE.
                r.acc[k] = (su * tu) >> 16;
                return acc_low(r.acc[k]);
            });
            break;
        case 5:  // VMUDM
            each([&](int k, i64 ss, i64, u64, u64 tu) {
                r.acc[k] = acc_from(ss * static_cast<i64>(tu));
                // No clamp is needed: a signed times an unsigned 16-bit value, shifted right by
                // 16, fits a signed lane.
                return static_cast<u16>(static_cast<u64>(ss * static_cast<i64>(tu)) >> 16);
            });
            break;
        case 6:  // VMUDN
            each([&](int k, i64, i64 ts, u64 su, u64) {
                r.acc[k] = acc_from(static_cast<i64>(su) * ts);
                return static_cast<u16>(static_cast<u64>(static_cast<i64>(su) * ts));
            });
            break;
        case 7:  // VMUDH
            each([&](int k, i64 ss, i64 ts, u64, u64) {
                // The product is placed 16 bits up, so 0x7FFF squared becomes 0x3FFF00010000,
                // while the lane gets the clamped product itself.
                r.acc[k] = acc_from(ss * ts * 65536);
                return clamp16(ss * ts);
            });
            break;
        case 8:  // VMACF
            each([&](int k, i64 ss, i64 ts, u64, u64) {
                // The old sum is sign-extended before adding and then wrapped to 48 bits. The
                // rounding term of VMULF is not added here.
                r.acc[k] = acc_from(acc_signed(r.acc[k]) + 2 * ss * ts);
                return clamp16(acc_h(r.acc[k]));
            });
            break;
        case 9:  // VMACU
            each([&](int k, i64 ss, i64 ts, u64, u64) -> u16 {
                r.acc[k] = acc_from(acc_signed(r.acc[k]) + 2 * ss * ts);
                // A running sum can exceed 32 bits, so unlike VMULU the high plane must be checked
                // before mid can be returned.
                const i64 high = sx16(acc_high(r.acc[k]));
                if (high < 0) return 0;
                if (high > 0) return 0xFFFF;
                return acc_mid(r.acc[k]) >= 0x8000 ? 0xFFFF : acc_mid(r.acc[k]);
            });
            break;
        case 12:  // VMADL
            each([&](int k, i64, i64, u64 su, u64 tu) -> u16 {
                r.acc[k] = acc_from(acc_signed(r.acc[k]) + static_cast<i64>((su * tu) >> 16));
                // The low plane is returned only if bits 47-16 fit a signed 16-bit value;
                // otherwise the lane is 0 for either sign. 0xFFFFFFFF1234 has -1 there and gives
                // 0x1234.
                return fits16(acc_h(r.acc[k])) ? acc_low(r.acc[k]) : 0;
            });
            break;
        case 13:  // VMADM
            each([&](int k, i64 ss, i64, u64, u64 tu) {
                r.acc[k] = acc_from(acc_signed(r.acc[k]) + ss * static_cast<i64>(tu));
                return clamp16(acc_h(r.acc[k]));
            });
            break;
        case 14:  // VMADN
            each([&](int k, i64, i64 ts, u64 su, u64) -> u16 {
                r.acc[k] = acc_from(acc_signed(r.acc[k]) + static_cast<i64>(su) * ts);
                return fits16(acc_h(r.acc[k])) ? acc_low(r.acc[k]) : 0;
            });
            break;
        case 15:  // VMADH
            each([&](int k, i64 ss, i64 ts, u64, u64) {
                r.acc[k] = acc_from(acc_signed(r.acc[k]) + ss * ts * 65536);
                return clamp16(acc_h(r.acc[k]));
            });
            break;
        case 16:  // VADD
            each([&](int k, i64 ss, i64 ts, u64, u64) {
                // The accumulator keeps the wrapped sum while the lane is clamped: 0x7FFF + 0 with
                // carry leaves 0x8000 in ACC low and 0x7FFF in the lane.
                const i64 sum = ss + ts + (r.vco_carry[k] ? 1 : 0);
                r.acc[k] = with_low(r.acc[k], static_cast<u16>(sum));
                r.vco_carry[k] = r.vco_ne[k] = false;
                return clamp16(sum);
            });
            break;
        case 17:  // VSUB
            each([&](int k, i64 ss, i64 ts, u64, u64) {
                const i64 difference = ss - ts - (r.vco_carry[k] ? 1 : 0);
                r.acc[k] = with_low(r.acc[k], static_cast<u16>(difference));
                r.vco_carry[k] = r.vco_ne[k] = false;
                return clamp16(difference);
            });
            break;
        case 19:  // VABS
            each([&](int k, i64 ss, i64 ts, u64, u64) -> u16 {
                if (ss < 0) {
                    // Negating -32768 gives 32768, so ACC low holds 0x8000 while the lane clamps
                    // to 0x7FFF.
                    r.acc[k] = with_low(r.acc[k], static_cast<u16>(-ts));
                    return clamp16(-ts);
                }
                const u16 value = ss == 0 ? 0 : static_cast<u16>(ts);
                r.acc[k] = with_low(r.acc[k], value);
                return value;
            });
            break;
        case 20:  // VADDC
            each([&](int k, i64, i64, u64 su, u64 tu) {
                r.acc[k] = with_low(r.acc[k], static_cast<u16>(su + tu));
                // The sum is formed in 64 bits, so the carry out is still visible: 0xFFFF + 2 is
                // 0x10001, lane 1 with carry. An incoming carry is ignored.
                r.vco_carry[k] = su + tu > 0xFFFF;
                r.vco_ne[k] = false;
                return static_cast<u16>(su + tu);
            });
            break;
        case 21:  // VSUBC
            each([&](int k, i64, i64, u64 su, u64 tu) {
                r.acc[k] = with_low(r.acc[k], static_cast<u16>(su - tu));
                r.vco_carry[k] = su < tu;
                // Not-equal is kept beside the borrow so that a following compare can tell a lower
                // half that was smaller from one that was equal.
                r.vco_ne[k] = su != tu;
                return static_cast<u16>(su - tu);
            });
            break;
        case 29:  // VSAR
            for (int k = 0; k < 8; ++k) {
                // The element field chooses the plane rather than a permutation, and the
                // accumulator is left as it was.
                res[k] = e == 8 ? acc_high(r.acc[k]) : e == 9 ? acc_mid(r.acc[k]) : e == 10 ? acc_low(r.acc[k]) : 0;
            }
            break;
        case 32:  // VLT
        case 33:  // VEQ
        case 34:  // VNE
        case 35:  // VGE
            each([&](int k, i64 ss, i64 ts, u64, u64) {
                const bool ne = r.vco_ne[k], carry = r.vco_carry[k];
                bool cmp = false;
                // With equal upper halves the flags from VSUBC on the lower halves decide. For
                // 0x00010005 against 0x00010007 the lower halves set borrow and not-equal, so VLT
                // on the upper halves is true.
                if (funct == 32) cmp = ss < ts || (ss == ts && ne && carry);
                if (funct == 33) cmp = ss == ts && !ne;
                if (funct == 34) cmp = ss != ts || ne;
                if (funct == 35) cmp = ss > ts || (ss == ts && !(ne && carry));
                r.vcc_compare[k] = cmp;
                r.vcc_clip[k] = false;
                r.vco_ne[k] = r.vco_carry[k] = false;
                const u16 value = cmp ? s[k] : t[k];
                r.acc[k] = with_low(r.acc[k], value);
                return value;
            });
            break;
        case 36:  // VCL
            each([&](int k, i64, i64 ts, u64 su, u64 tu) {
                // These flags normally come from VCH on the upper halves: carry says the signs
                // differed, not-equal says the upper halves already settled the result.
                const bool sn = r.vco_carry[k], ne = r.vco_ne[k], ce = r.vce[k];
                const u16 t_prime = static_cast<u16>(sn ? -ts : ts);
                const u64 u = su + tu;
                const bool z = (u & 0xFFFF) == 0, nc = u < 0x10000;
                // The existing compare or clip bit is kept when not-equal is set. Otherwise the
                // sum must be exactly zero, or with VCE at most 0x10000: s = 3, t = 0xFFFC sums to
                // 0xFFFF and passes only because of VCE.
                if (sn && !ne) r.vcc_compare[k] = ce ? (z || nc) : (z && nc);
                if (!sn && !ne) r.vcc_clip[k] = su >= tu;
                const bool pick = sn ? r.vcc_compare[k] : r.vcc_clip[k];
                r.vco_ne[k] = r.vco_carry[k] = r.vce[k] = false;
                const u16 value = pick ? t_prime : s[k];
                r.acc[k] = with_low(r.acc[k], value);
                return value;
            });
            break;
        case 37:  // VCH
            each([&](int k, i64 ss, i64 ts, u64, u64) {
                const bool sn = (ss ^ ts) < 0;
                const u16 t_prime = static_cast<u16>(sn ? -ts : ts);
                // Since t_prime is -t when the signs differ, d is s + t in that case and s - t
                // otherwise, wrapped to 16 bits.
                const i64 d = sx16(static_cast<u32>(ss - sx16(t_prime)));
                const bool compare = sn ? d <= 0 : ts < 0;
                const bool clip = sn ? ts < 0 : d >= 0;
                r.vcc_compare[k] = compare;
                r.vcc_clip[k] = clip;
                // Marks s exactly one below -t. Not-equal is cleared for it too, so a later VCL
                // can still decide from the lower halves.
                r.vce[k] = sn && d == -1;
                r.vco_carry[k] = sn;
                r.vco_ne[k] = !(d == 0 || r.vce[k]);
                const u16 value = (sn ? compare : clip) ? t_prime : s[k];
                r.acc[k] = with_low(r.acc[k], value);
                return value;
            });
            break;
        case 38:  // VCR
            each([&](int k, i64 ss, i64 ts, u64, u64) {
                const bool sn = (ss ^ ts) < 0;
                // The bound for differing signs is ~t, which is -t - 1, so s + t < 0 is the same
                // as s <= ~t. With s = -5 and t = 3 the lane becomes 0xFFFC.
                const bool compare = sn ? sx16(static_cast<u32>(ss + ts)) < 0 : ts < 0;
                const bool clip = sn ? ts < 0 : ss >= ts;
                r.vcc_compare[k] = compare;
                r.vcc_clip[k] = clip;
                r.vco_ne[k] = r.vco_carry[k] = r.vce[k] = false;
                const u16 value = (sn ? compare : clip) ? static_cast<u16>(sn ? ~t[k] : t[k]) : s[k];
                r.acc[k] = with_low(r.acc[k], value);
                return value;
            });
            break;
        case 39:  // VMRG
            each([&](int k, i64, i64, u64, u64) {
                // Reads the compare bits but leaves VCC unchanged, so several merges can follow
                // one compare.
                const u16 value = r.vcc_compare[k] ? s[k] : t[k];
                r.vco_ne[k] = r.vco_carry[k] = false;
                r.acc[k] = with_low(r.acc[k], value);
                return value;
            });
            break;
        case 40:
        case 41:
        case 42:
        case 43:
        case 44:
        case 45:  // VAND VNAND VOR VNOR VXOR VNXOR
            each([&](int k, i64, i64, u64, u64) {
                u16 value = funct < 42 ? s[k] & t[k] : funct < 44 ? s[k] | t[k] : s[k] ^ t[k];
                // The functs come in pairs, and the odd one is the complement of the even one
                // before it.
                if (funct & 1) value = static_cast<u16>(~value);
                r.acc[k] = with_low(r.acc[k], value);
                return value;
            });
            break;
        case 48:
        case 49:
        case 52:
        case 53: {  // VRCP VRCPL VRSQ VRSQL
            const u16 lane = r.vr[vt][e & 7];
            const bool low_form = funct == 49 || funct == 53;
            // DIV_IN counts only for the low forms and only after VRCPH or VRSQH armed it;
            // otherwise the lane is sign-extended.
            const i64 x =
                (low_form && r.double_precision) ? static_cast<i64>((u32{r.div_in} << 16) | lane) : sx16(lane);
            // Cleared by all four functs, so a plain VRCP after VRCPH discards the pending upper
            // half.
            r.double_precision = false;
            const u32 result = reference_divide(x, funct >= 52);
            single_element(static_cast<u16>(result));
            r.div_out = static_cast<u16>(result >> 16);
            accumulate_low_vt();
            break;
        }
        case 50:
        case 54:  // VRCPH VRSQH
            // The old DIV_OUT is delivered while a new upper input is latched, so one instruction
            // can end one divide and begin the next.
            single_element(r.div_out);
            r.div_in = r.vr[vt][e & 7];
            r.double_precision = true;
            accumulate_low_vt();
            break;
        case 51:  // VMOV
            single_element(r.vr[vt][e & 7]);
            accumulate_low_vt();
            break;
        case 55:
        case 63:  // VNOP and funct 63 copy VR[vs]
            for (int k = 0; k < 8; ++k) res[k] = s[k];
            break;
        default:  // VRNDP, VMULQ, VRNDN, VMACQ and the reserved functs
            for (int k = 0; k < 8; ++k) res[k] = 0;
            break;
    }
    // Writing last keeps VR[vt] intact for the divides and VMOV, which read it directly when vd is
    // the same register.
    for (int k = 0; k < 8; ++k) r.vr[vd][k] = res[k];
}

// Any nonzero flag lane counts as set. vce_high has no place in the model and is dropped.
VuReference vu_reference_from(const RspVectorState& vu) {
    VuReference r{};
    for (int v = 0; v < 32; ++v)
        for (int k = 0; k < 8; ++k) r.vr[v][k] = vu.vr[v][k];
    for (int k = 0; k < 8; ++k) {
        r.acc[k] = (u64{vu.acc_high[k]} << 32) | (u64{vu.acc_mid[k]} << 16) | vu.acc_low[k];
        r.vco_ne[k] = vu.vco_ne[k] != 0;
        r.vco_carry[k] = vu.vco_carry[k] != 0;
        r.vcc_clip[k] = vu.vcc_clip[k] != 0;
        r.vcc_compare[k] = vu.vcc_compare[k] != 0;
        r.vce[k] = vu.vce[k] != 0;
    }
    r.div_in = vu.div_in;
    r.div_out = vu.div_out;
    r.double_precision = vu.double_precision != 0;
    return r;
}

// Flags become full-lane masks, 0xFFFF or 0, and vce_high is written as zero because the model has
// no value for it.
void vu_reference_to(const VuReference& r, RspVectorState& vu) {
    for (int v = 0; v < 32; ++v)
        for (int k = 0; k < 8; ++k) vu.vr[v][k] = r.vr[v][k];
    for (int k = 0; k < 8; ++k) {
        vu.acc_high[k] = acc_high(r.acc[k]);
        vu.acc_mid[k] = acc_mid(r.acc[k]);
        vu.acc_low[k] = acc_low(r.acc[k]);
        vu.vco_ne[k] = r.vco_ne[k] ? 0xFFFF : 0;
        vu.vco_carry[k] = r.vco_carry[k] ? 0xFFFF : 0;
        vu.vcc_clip[k] = r.vcc_clip[k] ? 0xFFFF : 0;
        vu.vcc_compare[k] = r.vcc_compare[k] ? 0xFFFF : 0;
        vu.vce[k] = r.vce[k] ? 0xFFFF : 0;
        vu.vce_high[k] = 0;
    }
    vu.div_in = r.div_in;
    vu.div_out = r.div_out;
    vu.double_precision = r.double_precision ? 1 : 0;
}

// Adds one text line per differing lane or latch, so a single bad instruction shows its whole
// effect.
std::string vu_reference_diff(const VuReference& expected, const RspVectorState& actual) {
    std::string out;
    char line[128];
    auto note = [&](const std::string& what, int lane, unsigned want, unsigned got) {
        std::snprintf(line, sizeof line, "[%d]: expected %04X, got %04X\n", lane, want, got);
        out += what + line;
    };
    for (int v = 0; v < 32; ++v)
        for (int k = 0; k < 8; ++k)
            if (expected.vr[v][k] != actual.vr[v][k])
                note("VR" + std::to_string(v), k, expected.vr[v][k], actual.vr[v][k]);
    for (int k = 0; k < 8; ++k) {
        const u64 e = expected.acc[k];
        if (acc_high(e) != actual.acc_high[k]) note("ACC high", k, acc_high(e), actual.acc_high[k]);
        if (acc_mid(e) != actual.acc_mid[k]) note("ACC mid", k, acc_mid(e), actual.acc_mid[k]);
        if (acc_low(e) != actual.acc_low[k]) note("ACC low", k, acc_low(e), actual.acc_low[k]);
        auto flag = [&](const char* what, bool want, u16 got) {
            // The raw lane must be exactly 0xFFFF or 0, so a flag stored as 1 is reported even
            // though vu_reference_from would accept it.
            if ((want ? 0xFFFF : 0) != got) note(what, k, want ? 0xFFFF : 0, got);
        };
        flag("VCO not-equal", expected.vco_ne[k], actual.vco_ne[k]);
        flag("VCO carry", expected.vco_carry[k], actual.vco_carry[k]);
        flag("VCC clip", expected.vcc_clip[k], actual.vcc_clip[k]);
        flag("VCC compare", expected.vcc_compare[k], actual.vcc_compare[k]);
        flag("VCE", expected.vce[k], actual.vce[k]);
        // Any nonzero lane here is a difference, so callers have to start with this plane cleared.
        flag("VCE high", false, actual.vce_high[k]);
    }
    if (expected.div_in != actual.div_in) note("DIV_IN", 0, expected.div_in, actual.div_in);
    if (expected.div_out != actual.div_out) note("DIV_OUT", 0, expected.div_out, actual.div_out);
    if (expected.double_precision != (actual.double_precision != 0))
        note("double precision", 0, expected.double_precision, actual.double_precision);
    return out;
}
