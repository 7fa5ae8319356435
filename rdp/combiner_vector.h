// The colour combiner's two cycles on all four channels at once, inline for the two-cycle renderers.
//
// Set combine points every input of a cycle at a colour register's R, G and B (three neighbouring
// values) or at one value for all three, and its alpha input at one more value. A renderer reads the
// table once per primitive into a `CombinerVector`, which knows for each input how to load its four
// channels with as few reads as it can: one 16-byte read when the alpha is the register's own, else the
// colour and the alpha apart. Per channel it forms what rdp/combiner.h forms: (A - B) x C + D x 256 +
// 128 with A, B and D read by the sign rule of `SignExtend9Table` ((v + 128) & 0x1FF) - 128 and C by
// its bit 8, the colour cut to 17 bits and the alpha to 9 bits above the low 8.
#pragma once

#include <emmintrin.h>

#include <cstring>
#include <utility>

#include "rdp/combiner.h"

// A colour as one 16-byte write, for the readers that take it as one.
[[gnu::always_inline]] inline void rdp_store_whole(RdpColor& to, const RdpColor& c) {
    const __m128i v = _mm_setr_epi32(c.r, c.g, c.b, c.a);
    std::memcpy(&to, &v, sizeof v);
}

// Four channels' low 9 bits by the sign rule of `SignExtend9Table`: 384-511 are negative, so the values
// read as -128 to 383.
[[gnu::always_inline]] inline __m128i rdp_sign_extend9(__m128i v) {
    const __m128i bias = _mm_set1_epi32(128);
    return _mm_sub_epi32(_mm_and_si128(_mm_add_epi32(v, bias), _mm_set1_epi32(0x1FF)), bias);
}

// Four channels' low 9 bits clamped as `Clamp9To8Table` does: 0-255 pass, 256-383 give 255 and 384-511
// (negative) give 0; read by the sign rule and clamped to 0-255 on the 16-bit halves: a negative value's
// halves are both negative and go to 0, a positive one's upper half is 0 already.
[[gnu::always_inline]] inline __m128i rdp_clamp9_to_8(__m128i v) {
    const __m128i wide = rdp_sign_extend9(v);
    return _mm_min_epi16(_mm_max_epi16(wide, _mm_setzero_si128()), _mm_set1_epi32(255));
}

// The end of the last cycle from its lanes (below).
template <PixelModes kModes>
void rdp_combiner_finish_lanes(__m128i lanes, i32 alpha_dither, u32* coverage);

class CombinerVector {
public:
    // The inputs as the table holds them now.
    CombinerVector() {
        const CombinerInputTable& t = rdp_globals.combiner.inputs;
        for (u32 k = 0; k < 2; ++k) {
            inputs_[k][0] = source(t.r_sub_a[k], t.g_sub_a[k], t.b_sub_a[k], t.alpha_sub_a[k]);
            inputs_[k][1] = source(t.r_sub_b[k], t.g_sub_b[k], t.b_sub_b[k], t.alpha_sub_b[k]);
            inputs_[k][2] = source(t.r_mul[k], t.g_mul[k], t.b_mul[k], t.alpha_mul[k]);
            inputs_[k][3] = source(t.r_add[k], t.g_add[k], t.b_add[k], t.alpha_add[k]);
        }
        second_product_ = product_inputs(1);
    }

    // Cycle k (0 or 1), as `rdp_combiner_evaluate`.
    [[gnu::always_inline]] CombinerCycle evaluate(u32 k) const {
        CombinerCycle cycle;
        const __m128i lanes = evaluate_lanes(k);
        static_assert(sizeof cycle == sizeof lanes);
        std::memcpy(&cycle, &lanes, sizeof lanes);
        return cycle;
    }

    // The same as R, G, B and alpha lanes.
    [[gnu::always_inline]] __m128i evaluate_lanes(u32 k) const { return evaluate_lanes(k, nullptr); }

    // The same where `combined` holds what `combined_color` holds: an input of the whole combined colour
    // takes it from there rather than from memory, so that cycle 1 does not wait for cycle 0's store.
    [[gnu::always_inline]] __m128i evaluate_lanes(u32 k, const __m128i* combined) const {
        return cycle_of(load(inputs_[k][0], combined), load(inputs_[k][1], combined), load(inputs_[k][2], combined),
                        load(inputs_[k][3], combined));
    }

    // A cycle from its four inputs' channels as read (sub A, sub B, multiplier, add), as lanes.
    [[gnu::always_inline]] static __m128i cycle_of(__m128i sub_a, __m128i sub_b, __m128i mul, __m128i add) {
        const __m128i a = rdp_sign_extend9(sub_a), b = rdp_sign_extend9(sub_b), d = rdp_sign_extend9(add);
        const __m128i factor = _mm_srai_epi32(_mm_slli_epi32(mul, 23), 23);
        // 16-bit pairs (A - B, D) and (C, 256): one multiply-add gives (A - B) x C + D x 256.
        const __m128i low = _mm_set1_epi32(0xFFFF);
        const __m128i terms = _mm_or_si128(_mm_and_si128(_mm_sub_epi32(a, b), low), _mm_slli_epi32(d, 16));
        const __m128i factors = _mm_or_si128(_mm_and_si128(factor, low), _mm_set1_epi32(256 << 16));
        return cycle_lanes(_mm_madd_epi16(terms, factors));
    }

    // Cycle k when its B and D inputs are the constant zero and A and C are whole registers (R, G, B
    // and alpha of one record): A x C on the same rules, from the registers' four channels, as lanes.
    [[gnu::always_inline]] static __m128i product(__m128i a, __m128i c) {
        const __m128i low = _mm_set1_epi32(0xFFFF);
        const __m128i factor = _mm_srai_epi32(_mm_slli_epi32(c, 23), 23);
        return cycle_lanes(_mm_madd_epi16(_mm_and_si128(rdp_sign_extend9(a), low), _mm_and_si128(factor, low)));
    }

    // Cycle 1 after cycle 0 gave `combined` (what `combined_color` holds), with the shade colour as step 3
    // wrote it in `shade`: a product where its inputs allow, its operands the combined colour and the
    // shade from those registers when it reads them, so that the cycle waits for no store.
    [[gnu::always_inline]] __m128i second_cycle_lanes(__m128i combined, __m128i shade) const {
        if (!second_product_.first) return evaluate_lanes(1, &combined);
        return product(operand(second_product_.first, combined, shade),
                       operand(second_product_.second, combined, shade));
    }

    // Where cycle k's inputs allow `product`: its A and C, else null.
    static std::pair<const i32*, const i32*> product_inputs(u32 k) {
        const CombinerInputTable& t = rdp_globals.combiner.inputs;
        const i32* zero = &rdp_globals.blender.constant_zero;
        auto whole = [](const i32* r, const i32* g, const i32* b, const i32* alpha) {
            return g == r + 1 && b == r + 2 && alpha == r + 3;
        };
        const bool zero_b_d = t.r_sub_b[k] == zero && t.g_sub_b[k] == zero && t.b_sub_b[k] == zero &&
                              t.alpha_sub_b[k] == zero && t.r_add[k] == zero && t.g_add[k] == zero &&
                              t.b_add[k] == zero && t.alpha_add[k] == zero;
        if (zero_b_d && whole(t.r_sub_a[k], t.g_sub_a[k], t.b_sub_a[k], t.alpha_sub_a[k]) &&
            whole(t.r_mul[k], t.g_mul[k], t.b_mul[k], t.alpha_mul[k]))
            return {t.r_sub_a[k], t.r_mul[k]};
        return {nullptr, nullptr};
    }

    // A cycle's lanes taken apart one by one, for readers of single channels: as a copy the compiler
    // may read them back through memory, which waits for the 16-byte store.
    [[gnu::always_inline]] static CombinerCycle channels(__m128i lanes) {
        return {{_mm_cvtsi128_si32(lanes), _mm_cvtsi128_si32(_mm_shuffle_epi32(lanes, 1)),
                 _mm_cvtsi128_si32(_mm_shuffle_epi32(lanes, 2))},
                _mm_cvtsi128_si32(_mm_shuffle_epi32(lanes, 3))};
    }

    // A product's operand: a whole register's four channels, the combined colour and the shade from the
    // registers handed in.
    [[gnu::always_inline]] static __m128i operand(const i32* r, __m128i combined, __m128i shade) {
        if (r == &rdp_globals.combiner.combined_color.r) return combined;
        if (r == &rdp_globals.span.shade_color.r) return shade;
        __m128i v;
        std::memcpy(&v, r, sizeof v);
        return v;
    }

    // `rdp_combiner_store` as one 16-byte write, so that the next cycle's 16-byte read of
    // `combined_color` takes it straight from the store.
    [[gnu::always_inline]] static void store_combined(const CombinerCycle& c) {
        __m128i v;
        std::memcpy(&v, &c, sizeof v);
        store_combined(v);
    }
    // The same from a cycle's lanes; returns what it wrote.
    [[gnu::always_inline]] static __m128i store_combined(__m128i lanes) {
        const __m128i rgb = _mm_setr_epi32(-1, -1, -1, 0);
        const __m128i out = _mm_or_si128(_mm_and_si128(_mm_srai_epi32(lanes, 8), rgb), _mm_andnot_si128(rgb, lanes));
        std::memcpy(&rdp_globals.combiner.combined_color, &out, sizeof out);
        return out;
    }

    // Both cycles of a pixel, as `rdp_combine_pixel_two_cycle`: cycle 0, the alpha-compare value from
    // cycle 0 alone, the texel shift (texel 1 into texel 0, the next pixel's texel into texel 1), cycle 1,
    // and the pixel rules on cycle 1's result. `shade`: what `shade_color` holds; `first`, when not
    // null, cycle 0's lanes as worked out ahead (rdp/combiner_ahead.h). kModes: the modes the caller fixes.
    template <PixelModes kModes = kPixelModesAsSet>
    [[gnu::always_inline]] void combine_pixel(__m128i shade, i32 alpha_dither, u32* coverage, i32* alpha_compare_value,
                                              const __m128i* first = nullptr) const {
        RdpGlobals& g = rdp_globals;
        const RenderMode& mode = g.mode;
        RdpCombinerState& combiner = g.combiner;
        const __m128i first_lanes = first ? *first : evaluate_lanes(0);
        if (rdp_mode_on(kModes.alpha_compare, mode.alpha_compare_enable)) {
            const CombinerCycle first = channels(first_lanes);
            const bool key = rdp_mode_on(kModes.alpha_rules, mode.key_enable);
            if (key) combiner.key_alpha = rdp_chroma_key(first);
            const i32 p = rdp_combiner_alpha_weight(first.a);
            i32 value;
            if (rdp_mode_on(kModes.alpha_rules, mode.alpha_from_coverage)) {
                value = rdp_mode_on(kModes.alpha_rules, mode.coverage_times_alpha)
                            ? (p * static_cast<i32>(*coverage) + 4) >> 3
                            : static_cast<i32>(*coverage) * 32;
                value = value < 255 ? value : 255;
            } else if (key) {
                value = combiner.key_alpha;
            } else {
                value = rdp_add_alpha_dither(p, alpha_dither);
            }
            *alpha_compare_value = value;
        }
        const __m128i combined = store_combined(first_lanes);

        RdpTexelState& texels = g.texels;
        texels.texel0 = texels.texel1;
        texels.texel1 = texels.next_texel;

        rdp_combiner_finish_lanes<kModes>(second_cycle_lanes(combined, shade), alpha_dither, coverage);
    }

private:
    // The cycle from the four sums (A - B) x C + D x 256: the colour cut to 17 bits, the alpha to 9
    // bits above the low 8, after adding 128.
    [[gnu::always_inline]] static __m128i cycle_lanes(__m128i products) {
        const __m128i sum = _mm_add_epi32(products, _mm_set1_epi32(128));
        const __m128i colour = _mm_and_si128(sum, _mm_setr_epi32(0x1FFFF, 0x1FFFF, 0x1FFFF, 0));
        const __m128i alpha = _mm_and_si128(_mm_srai_epi32(sum, 8), _mm_setr_epi32(0, 0, 0, 0x1FF));
        return _mm_or_si128(colour, alpha);
    }

    enum class Colour : u8 { Register, Value, Apart };

    // Where one input's four channels are read from.
    struct Source {
        const i32* r;
        const i32* g;
        const i32* b;
        const i32* alpha;
        Colour colour;
        bool alpha_in_place;  // the colour's read already holds the alpha
        bool combined;        // the whole combined colour
    };

    static Source source(const i32* r, const i32* g, const i32* b, const i32* alpha) {
        Source s{r, g, b, alpha, Colour::Apart, false, r == &rdp_globals.combiner.combined_color.r};
        if (g == r + 1 && b == r + 2) {
            s.colour = Colour::Register;  // R, G, B and the value after them: 16 bytes of one record
            s.alpha_in_place = alpha == r + 3;
            s.combined = s.combined && s.alpha_in_place;
        } else if (g == r && b == r) {
            s.colour = Colour::Value;
            s.alpha_in_place = alpha == r;
            s.combined = false;
        } else {
            s.combined = false;
        }
        return s;
    }

    [[gnu::always_inline]] static __m128i load(const Source& s, const __m128i* combined) {
        if (combined && s.combined) return *combined;
        __m128i v;
        switch (s.colour) {
            case Colour::Register: std::memcpy(&v, s.r, sizeof v); break;
            case Colour::Value: v = _mm_set1_epi32(*s.r); break;
            default: return _mm_setr_epi32(*s.r, *s.g, *s.b, *s.alpha);
        }
        if (s.alpha_in_place) return v;
        const __m128i rgb = _mm_setr_epi32(-1, -1, -1, 0);
        return _mm_or_si128(_mm_and_si128(v, rgb), _mm_andnot_si128(rgb, _mm_set1_epi32(*s.alpha)));
    }

    Source inputs_[2][4];                               // by cycle: sub A, sub B, multiplier, add
    std::pair<const i32*, const i32*> second_product_;  // cycle 1's A and C where it is a product
};

// `rdp_combiner_finish_pixel` of the last cycle from its lanes, where the modes fix the alpha rules off
// (no chroma key, coverage times alpha or alpha from coverage): `combined_color` with one 16-byte
// write, then the clamped colour on four lanes with one more, then the pixel alpha over the last lane
// (from the combined alpha by the table, which keeps it off the clamp's chain). Other modes take the
// general one.
template <PixelModes kModes>
[[gnu::always_inline]] inline void rdp_combiner_finish_lanes(__m128i lanes, i32 alpha_dither, u32* coverage) {
    if constexpr (kModes.alpha_rules != ModeUse::Off) {
        rdp_combiner_finish_pixel<kModes>(CombinerVector::channels(lanes), 1, alpha_dither, coverage);
    } else {
        RdpGlobals& g = rdp_globals;
        RdpColor& pixel = g.combiner.pixel_color;
        const __m128i combined = CombinerVector::store_combined(lanes);
        const __m128i clamped = rdp_clamp9_to_8(combined);
        std::memcpy(&pixel, &clamped, sizeof clamped);
        const i32 combined_alpha = _mm_cvtsi128_si32(_mm_shuffle_epi32(combined, 3));
        pixel.a = rdp_add_alpha_dither(rdp_combiner_alpha_weight(combined_alpha), alpha_dither);
        RdpColor& shade = g.span.shade_color;
        shade.a = rdp_add_alpha_dither(shade.a, alpha_dither);
    }
}
