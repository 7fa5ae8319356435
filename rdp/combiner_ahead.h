// The two-cycle combiner's first cycle worked out ahead of the pixel loop, with the texture work's runs.
//
// The texture work knows a run of pixels' texel 0, texel 1 and LOD fraction before the loop reaches
// them (rdp/span_texture.h). Where cycle 0 reads nothing else but registers that hold still over a
// primitive (the colour, key and convert registers, the primitive LOD fraction, the constants one and
// zero), each pixel's cycle 0 follows from the run alone: the texture work evaluates it for the whole run
// in tight loops, away from the pixel loop's chain of waits, and the loop takes one vector a pixel.
// Whether it can is decided once per primitive from the combiner's inputs; a cycle 0 that reads the
// shade, the combined colour or the noise is left to the loop.
#pragma once

#include "rdp/combiner_vector.h"

// What a run knows of its pixels: texel 0 and, when not null, texel 1 and the LOD fraction, pixel k at
// index k. A null texel 1 is the renderer's carried state, which the run does not know; a null fraction
// is the LOD fraction register, which holds still when no pixel needs a level of detail.
struct FirstCycleRun {
    const TexelRegister* texel0;
    const TexelRegister* texel1;
    const i32* fraction;
};

class FirstCycleAhead {
public:
    // The inputs as the table holds them now, for runs that hold texel 1 when `second_texel`.
    explicit FirstCycleAhead(bool second_texel) {
        const CombinerInputTable& t = rdp_globals.combiner.inputs;
        on_ = input(&inputs_[0], t.r_sub_a[0], t.g_sub_a[0], t.b_sub_a[0], t.alpha_sub_a[0], second_texel) &&
              input(&inputs_[1], t.r_sub_b[0], t.g_sub_b[0], t.b_sub_b[0], t.alpha_sub_b[0], second_texel) &&
              input(&inputs_[2], t.r_mul[0], t.g_mul[0], t.b_mul[0], t.alpha_mul[0], second_texel) &&
              input(&inputs_[3], t.r_add[0], t.g_add[0], t.b_add[0], t.alpha_add[0], second_texel);
    }

    bool on() const { return on_; }

    // Cycle 0 of the run's first n pixels into out[0, n), as `CombinerVector::evaluate_lanes(0)` gives
    // it with each pixel's values in the registers.
    template <i32 kPixels>
    void evaluate(const FirstCycleRun& run, i32 n, __m128i (&out)[kPixels]) const {
        __m128i gathered[4][kPixels];
        Stream in[4];
        for (i32 i = 0; i < 4; ++i) in[i] = records(inputs_[i], run, n, gathered[i]);
        for (i32 k = 0; k < n; ++k) {
            __m128i v[4];
            for (i32 i = 0; i < 4; ++i) std::memcpy(&v[i], in[i].base + k * in[i].step, sizeof v[i]);
            out[k] = CombinerVector::cycle_of(v[0], v[1], v[2], v[3]);
        }
    }

private:
    // Where a value is read: a register that holds still over the primitive, or one of the run's
    // arrays, at `offset` i32s into its element.
    enum class From : u8 { Fixed, Texel0, Texel1, Fraction };
    struct Place {
        From from;
        const i32* fixed;
        i32 offset;
    };

    // One input: its colour as R, G, B and the value after them (`whole`) or as one value in all three,
    // and its alpha from the colour's read (`alpha_in_place`) or from a place of its own.
    struct Input {
        Place colour, alpha;
        bool whole, alpha_in_place;
    };

    static bool place(Place* out, const i32* p, bool second_texel) {
        RdpGlobals& g = rdp_globals;
        auto within = [p](const auto& record) {
            const i32* first = reinterpret_cast<const i32*>(&record);
            return p >= first && p < first + sizeof record / sizeof(i32);
        };
        if (within(g.texels.texel0)) {
            *out = {From::Texel0, nullptr, static_cast<i32>(p - &g.texels.texel0.r)};
        } else if (second_texel && within(g.texels.texel1)) {
            *out = {From::Texel1, nullptr, static_cast<i32>(p - &g.texels.texel1.r)};
        } else if (p == &g.span.lod_fraction) {
            *out = {From::Fraction, p, 0};
        } else if (within(g.regs) || p == &g.combiner.constant_one || p == &g.blender.constant_zero) {
            *out = {From::Fixed, p, 0};
        } else {
            return false;  // the shade, the combined colour, the noise, a carried texel 1
        }
        return true;
    }

    static bool input(Input* in, const i32* r, const i32* g, const i32* b, const i32* alpha, bool second_texel) {
        in->whole = g == r + 1 && b == r + 2;
        if (!in->whole && !(g == r && b == r)) return false;
        in->alpha_in_place = alpha == (in->whole ? r + 3 : r);
        if (!place(&in->colour, r, second_texel)) return false;
        // A whole colour is read as one record of four values: R, G, B and the one after them.
        if (in->whole && (in->colour.from == From::Fraction || !place(&in->alpha, r + 3, second_texel) ||
                          in->alpha.from != in->colour.from))
            return false;
        return place(&in->alpha, alpha, second_texel);
    }

    // The values at a place for the run's pixels: pixel k's at base[k x step].
    struct Stream {
        const i32* base;
        i32 step;
    };
    static Stream stream(const Place& p, const FirstCycleRun& run) {
        switch (p.from) {
            case From::Texel0: return {&run.texel0[0].r + p.offset, 4};
            case From::Texel1: return {&run.texel1[0].r + p.offset, 4};
            case From::Fraction: return run.fraction ? Stream{run.fraction, 1} : Stream{p.fixed, 0};
            default: return {p.fixed, 0};
        }
    }

    // An input's four channels as records of four values, pixel k's at base[4k] (step 4) or all at
    // base (step 0): in place when the input is a whole record with its alpha, else gathered into `to`.
    static Stream records(const Input& in, const FirstCycleRun& run, i32 n, __m128i* to) {
        const Stream colour = stream(in.colour, run);
        if (in.whole && in.alpha_in_place) return colour;
        const bool fixed = colour.step == 0 && (in.alpha_in_place || stream(in.alpha, run).step == 0);
        gather(in, run, fixed ? 1 : n, to);
        return {reinterpret_cast<const i32*>(to), fixed ? 0 : 4};
    }

    // An input's four channels for each of the n pixels.
    static void gather(const Input& in, const FirstCycleRun& run, i32 n, __m128i* to) {
        const Stream colour = stream(in.colour, run);
        if (in.whole) {
            for (i32 k = 0; k < n; ++k) std::memcpy(&to[k], colour.base + k * colour.step, sizeof to[k]);
        } else {
            for (i32 k = 0; k < n; ++k) to[k] = _mm_set1_epi32(colour.base[k * colour.step]);
        }
        if (in.alpha_in_place) return;
        const Stream alpha = stream(in.alpha, run);
        const __m128i rgb = _mm_setr_epi32(-1, -1, -1, 0);
        for (i32 k = 0; k < n; ++k)
            to[k] = _mm_or_si128(_mm_and_si128(to[k], rgb),
                                 _mm_andnot_si128(rgb, _mm_set1_epi32(alpha.base[k * alpha.step])));
    }

    Input inputs_[4];  // sub A, sub B, multiplier, add
    bool on_;
};
