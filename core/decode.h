// The two-level instruction decode shared by both processors: the top bits of an instruction word pick
// a `DecodeGroup`, which says where in the second-level table the group starts and which field of the
// word indexes it. The second level holds one `DecodedOp` per encoding.
#pragma once

#include "core/types.h"

struct DecodedOp {
    u32 op_id;
    u32 flags;
};

struct DecodeGroup {
    u16 base;
    u8 shift;
    u8 mask;
};

constexpr u32 decode_group_index(const DecodeGroup& group, u32 iw) {
    return group.base + ((iw >> group.shift) & group.mask);
}
