// A scalar model of the RSP vector unit, lane by lane with plain integers, used only to check the SIMD
// implementation. It decodes the instruction word itself (by funct) and keeps the accumulator as one
// 48-bit number per lane and the flags as booleans, so it shares no representation with the machine.
#pragma once

#include <cstdint>
#include <string>

#include "rsp/vector.h"

struct VuReference {
    std::uint16_t vr[32][8];
    std::uint64_t acc[8];  // 48 bits, wrapping
    bool vco_ne[8], vco_carry[8], vcc_clip[8], vcc_compare[8], vce[8];
    std::uint16_t div_in, div_out;
    bool double_precision;
};

// A COP2 vector computational instruction word.
constexpr std::uint32_t vu_instruction(std::uint32_t funct, std::uint32_t element, std::uint32_t vt, std::uint32_t vs,
                                       std::uint32_t vd) {
    return (0x12u << 26) | (1u << 25) | ((element & 15) << 21) | ((vt & 31) << 16) | ((vs & 31) << 11) |
           ((vd & 31) << 6) | (funct & 63);
}

// Executes one vector computational instruction.
void vu_reference_execute(VuReference& ref, std::uint32_t iw);

// The divide unit's table entry as defined: the reciprocal half for 0-511, inverse square roots after.
std::uint16_t vu_reference_table_entry(std::uint32_t index);

// Conversions to and from the machine's record, and a readable list of every difference ("" if none).
VuReference vu_reference_from(const RspVectorState& vu);
void vu_reference_to(const VuReference& ref, RspVectorState& vu);
std::string vu_reference_diff(const VuReference& expected, const RspVectorState& actual);

// The vector op id of each funct, from the decode's list of vector operations.
extern const std::uint32_t kVuOpIdByFunct[64];
