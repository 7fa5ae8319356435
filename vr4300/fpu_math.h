// VR4300 floating-point arithmetic on raw register bits.
//
// Every function takes and returns IEEE bit patterns (u32 single, u64 double) so that the unit's
// results do not depend on how the compiler keeps values in host registers. The rules that make the
// results identical at every instruction-set level:
//   - a NaN operand is handled here, not by the host: the result is the first NaN operand quieted
//     (the host would pick by its own operand order, which the compiler is free to swap);
//   - integer conversions round to an integral value in integer arithmetic first and then use the
//     truncating conversion instruction, so neither the host rounding mode nor an out-of-range cast
//     plays any part; NaN and out-of-range values give the integer-indefinite value;
//   - denormals are kept (no flush to zero) and nothing is contracted into fused operations.
// The remaining host operations (add, sub, mul, div, sqrt, narrowing and integer-to-float
// conversions) round to nearest under the emulation thread's control word.
#pragma once

#include "core/types.h"

enum class FpuRounding : u32 { Nearest, Zero, Up, Down };

constexpr u32 kFpuSingleSign = 0x80000000u;
constexpr u64 kFpuDoubleSign = 0x8000000000000000ull;
constexpr u32 kFpuIndefinite32 = 0x80000000u;
constexpr u64 kFpuIndefinite64 = 0x8000000000000000ull;

// Compare relation of two operands, one bit each, laid out like the cond field of C.cond.fmt
// (funct bits 0-2): a compare is true when (cond & relation) != 0. Greater is no bit at all.
namespace FpuRelation {
constexpr u32 Unordered = 1;
constexpr u32 Equal = 2;
constexpr u32 Less = 4;
}  // namespace FpuRelation

constexpr bool vr4300_fpu_is_nan_s(u32 v) { return (v & 0x7FFFFFFFu) > 0x7F800000u; }
constexpr bool vr4300_fpu_is_nan_d(u64 v) { return (v & ~kFpuDoubleSign) > 0x7FF0000000000000ull; }
constexpr u32 vr4300_fpu_abs_s(u32 v) { return v & ~kFpuSingleSign; }
constexpr u64 vr4300_fpu_abs_d(u64 v) { return v & ~kFpuDoubleSign; }
constexpr u32 vr4300_fpu_neg_s(u32 v) { return v ^ kFpuSingleSign; }
constexpr u64 vr4300_fpu_neg_d(u64 v) { return v ^ kFpuDoubleSign; }

// vr4300/fpu_math.cpp
u32 vr4300_fpu_add_s(u32 fs, u32 ft);
u32 vr4300_fpu_sub_s(u32 fs, u32 ft);
u32 vr4300_fpu_mul_s(u32 fs, u32 ft);
u32 vr4300_fpu_div_s(u32 fs, u32 ft);
u32 vr4300_fpu_sqrt_s(u32 fs);
u64 vr4300_fpu_add_d(u64 fs, u64 ft);
u64 vr4300_fpu_sub_d(u64 fs, u64 ft);
u64 vr4300_fpu_mul_d(u64 fs, u64 ft);
u64 vr4300_fpu_div_d(u64 fs, u64 ft);
u64 vr4300_fpu_sqrt_d(u64 fs);

// Format conversions between floating-point formats and from integers (round to nearest).
u32 vr4300_fpu_s_from_d(u64 fs);
u32 vr4300_fpu_s_from_w(u32 fs);
u32 vr4300_fpu_s_from_l(u64 fs);
u64 vr4300_fpu_d_from_s(u32 fs);
u64 vr4300_fpu_d_from_w(u32 fs);
u64 vr4300_fpu_d_from_l(u64 fs);

// Conversions to integers in the given rounding direction. The 32-bit results are the raw word.
u32 vr4300_fpu_w_from_s(u32 fs, FpuRounding rounding);
u32 vr4300_fpu_w_from_d(u64 fs, FpuRounding rounding);
u64 vr4300_fpu_l_from_s(u32 fs, FpuRounding rounding);
u64 vr4300_fpu_l_from_d(u64 fs, FpuRounding rounding);

// The double with the same sign rounded to an integral value in the given direction; NaN and
// infinities come back unchanged.
u64 vr4300_fpu_round_integral_d(u64 fs, FpuRounding rounding);

u32 vr4300_fpu_relation_s(u32 fs, u32 ft);
u32 vr4300_fpu_relation_d(u64 fs, u64 ft);
