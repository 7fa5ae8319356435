// The fields of an instruction word, as both processors cut them.
//
//   31    26 25   21 20   16 15   11 10    6 5     0
//   opcode   rs      rt      rd      sa      funct      immediate: bits 15-0, jump target: bits 25-0
//
// The floating-point unit calls rs's place fmt, rd's fs, rt's ft and sa's fd; the RSP's vector unit calls
// rd's place vs, rt's vt and sa's vd, with the element field e in bits 24-21 of a computational
// instruction and in bits 10-7 of a load, a store or a move to or from the unit.
#pragma once

#include "core/types.h"

namespace mips_field {
constexpr u32 opcode(u32 iw) { return iw >> 26; }
constexpr u32 rs(u32 iw) { return (iw >> 21) & 31; }
constexpr u32 rt(u32 iw) { return (iw >> 16) & 31; }
constexpr u32 rd(u32 iw) { return (iw >> 11) & 31; }
constexpr u32 sa(u32 iw) { return (iw >> 6) & 31; }
constexpr u32 funct(u32 iw) { return iw & 63; }
constexpr u32 imm(u32 iw) { return iw & 0xFFFF; }
constexpr u64 simm(u32 iw) { return sext16(static_cast<u16>(iw)); }  // sign-extended to 64 bits
constexpr bool bit(u32 iw, u32 n) { return ((iw >> n) & 1) != 0; }

// Floating-point unit.
constexpr u32 fmt(u32 iw) { return rs(iw); }
constexpr u32 fs(u32 iw) { return rd(iw); }
constexpr u32 ft(u32 iw) { return rt(iw); }
constexpr u32 fd(u32 iw) { return sa(iw); }

// RSP vector unit.
constexpr u32 vs(u32 iw) { return rd(iw); }
constexpr u32 vt(u32 iw) { return rt(iw); }
constexpr u32 vd(u32 iw) { return sa(iw); }
constexpr u32 element(u32 iw) { return (iw >> 21) & 15; }
constexpr u32 low_element(u32 iw) { return (iw >> 7) & 15; }
}  // namespace mips_field
