#include "vr4300/fpu_math.h"

#include <emmintrin.h>

#include <bit>

namespace {

constexpr u32 kSingleQuiet = 0x00400000u;
constexpr u64 kDoubleQuiet = 0x0008000000000000ull;
constexpr u64 kDoubleMantissa = 0x000FFFFFFFFFFFFFull;
constexpr u32 kDoubleBias = 1023;
constexpr u32 kDoubleFractionBits = 52;
constexpr u64 kDoubleOne = 0x3FF0000000000000ull;

inline float as_float(u32 v) { return std::bit_cast<float>(v); }
inline double as_double(u64 v) { return std::bit_cast<double>(v); }
inline u32 bits_of(float v) { return std::bit_cast<u32>(v); }
inline u64 bits_of(double v) { return std::bit_cast<u64>(v); }

// The NaN result of an operation with at least one NaN operand: the first NaN, quieted.
inline u32 nan_result_s(u32 fs, u32 ft) { return (vr4300_fpu_is_nan_s(fs) ? fs : ft) | kSingleQuiet; }
inline u64 nan_result_d(u64 fs, u64 ft) { return (vr4300_fpu_is_nan_d(fs) ? fs : ft) | kDoubleQuiet; }

template <typename Op>
inline u32 binary_s(u32 fs, u32 ft, Op op) {
    if (vr4300_fpu_is_nan_s(fs) || vr4300_fpu_is_nan_s(ft)) return nan_result_s(fs, ft);
    return bits_of(op(as_float(fs), as_float(ft)));
}

template <typename Op>
inline u64 binary_d(u64 fs, u64 ft, Op op) {
    if (vr4300_fpu_is_nan_d(fs) || vr4300_fpu_is_nan_d(ft)) return nan_result_d(fs, ft);
    return bits_of(op(as_double(fs), as_double(ft)));
}

// Truncating conversions of an integral (or NaN / infinite / huge) double. The host instructions
// give the integer-indefinite value for NaN and for every value outside the target range.
inline u32 truncate_to_w(u64 integral) { return static_cast<u32>(_mm_cvttsd_si32(_mm_set_sd(as_double(integral)))); }
inline u64 truncate_to_l(u64 integral) { return static_cast<u64>(_mm_cvttsd_si64(_mm_set_sd(as_double(integral)))); }

}  // namespace

u32 vr4300_fpu_add_s(u32 fs, u32 ft) {
    return binary_s(fs, ft, [](float a, float b) { return a + b; });
}
u32 vr4300_fpu_sub_s(u32 fs, u32 ft) {
    return binary_s(fs, ft, [](float a, float b) { return a - b; });
}
u32 vr4300_fpu_mul_s(u32 fs, u32 ft) {
    return binary_s(fs, ft, [](float a, float b) { return a * b; });
}
u32 vr4300_fpu_div_s(u32 fs, u32 ft) {
    return binary_s(fs, ft, [](float a, float b) { return a / b; });
}
u64 vr4300_fpu_add_d(u64 fs, u64 ft) {
    return binary_d(fs, ft, [](double a, double b) { return a + b; });
}
u64 vr4300_fpu_sub_d(u64 fs, u64 ft) {
    return binary_d(fs, ft, [](double a, double b) { return a - b; });
}
u64 vr4300_fpu_mul_d(u64 fs, u64 ft) {
    return binary_d(fs, ft, [](double a, double b) { return a * b; });
}
u64 vr4300_fpu_div_d(u64 fs, u64 ft) {
    return binary_d(fs, ft, [](double a, double b) { return a / b; });
}

u32 vr4300_fpu_sqrt_s(u32 fs) {
    if (vr4300_fpu_is_nan_s(fs)) return fs | kSingleQuiet;
    const __m128 v = _mm_set_ss(as_float(fs));
    return bits_of(_mm_cvtss_f32(_mm_sqrt_ss(v)));
}

u64 vr4300_fpu_sqrt_d(u64 fs) {
    if (vr4300_fpu_is_nan_d(fs)) return fs | kDoubleQuiet;
    const __m128d v = _mm_set_sd(as_double(fs));
    return bits_of(_mm_cvtsd_f64(_mm_sqrt_sd(v, v)));
}

// Narrowing keeps the sign and the top of a NaN payload and sets the quiet bit, as the host does.
u32 vr4300_fpu_s_from_d(u64 fs) {
    if (vr4300_fpu_is_nan_d(fs)) {
        return static_cast<u32>(fs >> 32 & kFpuSingleSign) | 0x7FC00000u |
               static_cast<u32>((fs & kDoubleMantissa) >> 29 & 0x003FFFFFu);
    }
    return bits_of(_mm_cvtss_f32(_mm_cvtsd_ss(_mm_setzero_ps(), _mm_set_sd(as_double(fs)))));
}

u32 vr4300_fpu_s_from_w(u32 fs) {
    return bits_of(_mm_cvtss_f32(_mm_cvtsi32_ss(_mm_setzero_ps(), static_cast<i32>(fs))));
}

u32 vr4300_fpu_s_from_l(u64 fs) {
    return bits_of(_mm_cvtss_f32(_mm_cvtsi64_ss(_mm_setzero_ps(), static_cast<i64>(fs))));
}

u64 vr4300_fpu_d_from_s(u32 fs) {
    if (vr4300_fpu_is_nan_s(fs)) {
        return static_cast<u64>(fs & kFpuSingleSign) << 32 | 0x7FF8000000000000ull |
               static_cast<u64>(fs & 0x003FFFFFu) << 29;
    }
    return bits_of(static_cast<double>(as_float(fs)));  // exact
}

u64 vr4300_fpu_d_from_w(u32 fs) { return bits_of(static_cast<double>(static_cast<i32>(fs))); }  // exact

u64 vr4300_fpu_d_from_l(u64 fs) {
    return bits_of(_mm_cvtsd_f64(_mm_cvtsi64_sd(_mm_setzero_pd(), static_cast<i64>(fs))));
}

u64 vr4300_fpu_round_integral_d(u64 fs, FpuRounding rounding) {
    const u64 sign = fs & kFpuDoubleSign;
    const u64 magnitude = fs & ~kFpuDoubleSign;
    const u32 biased = static_cast<u32>(magnitude >> kDoubleFractionBits);
    if (biased == 0x7FF) return fs;                              // NaN, infinity
    if (biased >= kDoubleBias + kDoubleFractionBits) return fs;  // already integral
    const bool negative = sign != 0;

    if (biased < kDoubleBias) {  // |fs| < 1
        if (magnitude == 0) return fs;
        bool away = false;
        switch (rounding) {
            case FpuRounding::Nearest: away = magnitude > 0x3FE0000000000000ull; break;  // > 0.5
            case FpuRounding::Zero: away = false; break;
            case FpuRounding::Up: away = !negative; break;
            case FpuRounding::Down: away = negative; break;
        }
        return sign | (away ? kDoubleOne : 0);
    }

    // 1 <= |fs| < 2^52: the low `fraction` bits of the significand lie below the units place.
    const u32 fraction = kDoubleFractionBits - (biased - kDoubleBias);
    const u64 unit = u64{1} << fraction;
    const u64 below = magnitude & (unit - 1);
    if (below == 0) return fs;
    const u64 truncated = magnitude & ~(unit - 1);
    bool away = false;
    switch (rounding) {
        case FpuRounding::Nearest: {
            const u64 half = unit >> 1;
            // The units digit is the implicit leading one when |fs| < 2, otherwise a stored bit.
            const bool odd = fraction == kDoubleFractionBits || (magnitude & unit) != 0;
            away = below > half || (below == half && odd);
            break;
        }
        case FpuRounding::Zero: away = false; break;
        case FpuRounding::Up: away = !negative; break;
        case FpuRounding::Down: away = negative; break;
    }
    // Adding one unit to the significand carries into the exponent when it overflows, which is
    // exactly the next integer.
    return sign | (away ? truncated + unit : truncated);
}

u32 vr4300_fpu_w_from_d(u64 fs, FpuRounding rounding) {
    return truncate_to_w(vr4300_fpu_round_integral_d(fs, rounding));
}
u64 vr4300_fpu_l_from_d(u64 fs, FpuRounding rounding) {
    return truncate_to_l(vr4300_fpu_round_integral_d(fs, rounding));
}
// A single widens to a double exactly, so its integer conversions are those of the double.
u32 vr4300_fpu_w_from_s(u32 fs, FpuRounding rounding) { return vr4300_fpu_w_from_d(vr4300_fpu_d_from_s(fs), rounding); }
u64 vr4300_fpu_l_from_s(u32 fs, FpuRounding rounding) { return vr4300_fpu_l_from_d(vr4300_fpu_d_from_s(fs), rounding); }

u32 vr4300_fpu_relation_s(u32 fs, u32 ft) {
    if (vr4300_fpu_is_nan_s(fs) || vr4300_fpu_is_nan_s(ft)) return FpuRelation::Unordered;
    const float a = as_float(fs);
    const float b = as_float(ft);
    if (a == b) return FpuRelation::Equal;
    return a < b ? FpuRelation::Less : 0;
}

u32 vr4300_fpu_relation_d(u64 fs, u64 ft) {
    if (vr4300_fpu_is_nan_d(fs) || vr4300_fpu_is_nan_d(ft)) return FpuRelation::Unordered;
    const double a = as_double(fs);
    const double b = as_double(ft);
    if (a == b) return FpuRelation::Equal;
    return a < b ? FpuRelation::Less : 0;
}
