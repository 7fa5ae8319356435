// The element field's permutation of vt as byte-shuffle keys. Lane k of vt' takes lane src[k]:
//   e = 0, 1  0 1 2 3 4 5 6 7     e = 4-7   e - 4 within each half (0 0 0 0 4 4 4 4 for e = 4)
//   e = 2     0 0 2 2 4 4 6 6     e = 8-15  e - 8 in every lane
//   e = 3     1 1 3 3 5 5 7 7
#include <array>

#include "rsp/vector.h"

namespace {

constexpr u32 source_lane(u32 element, u32 lane) {
    if (element >= 8) return element - 8;
    if (element >= 4) return (lane & 4) + (element - 4);
    if (element >= 2) return (lane & 6) + (element - 2);
    return lane;
}

constexpr std::array<std::array<u8, 16>, 16> make_shuffle_keys() {
    std::array<std::array<u8, 16>, 16> keys{};
    for (u32 e = 0; e < 16; ++e) {
        for (u32 lane = 0; lane < 8; ++lane) {
            keys[e][2 * lane] = static_cast<u8>(2 * source_lane(e, lane));
            keys[e][2 * lane + 1] = static_cast<u8>(2 * source_lane(e, lane) + 1);
        }
    }
    return keys;
}

}  // namespace

alignas(16) extern const std::array<std::array<u8, 16>, 16> RspElementShuffleTable = make_shuffle_keys();
