// The modes a pixel loop is compiled for. A span renderer is built once per set of fixed modes and
// chooses, once per primitive, the instance whose fixed modes the mode registers hold; an instance
// reads a mode it does not fix from the registers, so `kPixelModesAsSet` draws every mode.
#pragma once

#include "rdp/rdp.h"

// How an instance takes a mode: fixed off, fixed on, or as the registers hold it.
enum class ModeUse : u8 { Off, On, AsSet };

constexpr bool rdp_mode_on(ModeUse use, i32 set) { return use == ModeUse::AsSet ? set != 0 : use == ModeUse::On; }

struct PixelModes {
    ModeUse z_compare;
    ModeUse antialias;
    ModeUse alpha_compare;
    ModeUse alpha_rules;         // coverage times alpha, alpha from coverage and the chroma key
    ModeUse blend;               // off: no force blend, antialiasing or colour on coverage, so the blender passes P
    ModeUse dither_by_position;  // the dither values depend on the position alone
};

inline constexpr PixelModes kPixelModesAsSet{ModeUse::AsSet, ModeUse::AsSet, ModeUse::AsSet,
                                             ModeUse::AsSet, ModeUse::AsSet, ModeUse::AsSet};
