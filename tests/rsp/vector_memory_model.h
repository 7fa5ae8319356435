// A byte-by-byte reference model of the vector loads and stores, written from the hardware's rules
// with no shortcuts: registers are 16 bytes in big-endian numbering, DMEM 4096 bytes.
#pragma once

#include <cstdint>

struct VecMemModel {
    std::uint8_t vr[32][16];
    std::uint8_t dmem[4096];
};

// Executes one LWC2/SWC2 instruction word with `rs` the value of its base register. Forms without a
// transfer (HV, FV, WV, TV and the rest) change nothing.
inline void vec_mem_model_execute(VecMemModel& m, std::uint32_t iw, std::uint32_t rs) {
    const bool store = (iw >> 29) & 1;
    const std::uint32_t form = (iw >> 11) & 31, vt = (iw >> 16) & 31, e = (iw >> 7) & 15;
    std::int32_t offset = static_cast<std::int32_t>(iw & 0x7F);
    if (offset >= 64) offset -= 128;
    std::uint32_t scale;
    if (form <= 3)
        scale = form;
    else if (form <= 5)
        scale = 4;
    else if (form <= 7)
        scale = 3;
    else
        return;
    const std::uint32_t a = (rs + static_cast<std::uint32_t>(offset) * (1u << scale)) & 0xFFF;
    std::uint8_t* R = m.vr[vt];
    std::uint8_t* D = m.dmem;
    // The 16-byte window of element and packed transfers: the doubleword at a & 0xFF8 and the next one,
    // which wraps to DMEM 0 at the end.
    const std::uint32_t b = a & 0xFF8;
    auto window = [&](std::uint32_t k) -> std::uint8_t& { return k < 8 ? D[b + k] : D[((b + 8) & 0xFF8) + (k - 8)]; };
    const std::uint32_t q = a & 15, line = a & 0xFF0;
    switch (form) {
        case 0:
        case 1:
        case 2:
        case 3: {
            const std::uint32_t n = 1u << form;
            for (std::uint32_t i = 0; i < n; ++i) {
                if (store)
                    window((a & 7) + i) = R[(e + i) & 15];
                else if (e + i <= 15)
                    R[e + i] = window((a & 7) + i);
            }
            break;
        }
        case 4:  // QV
            for (std::uint32_t i = 0; i + q <= 15; ++i) {
                if (store)
                    D[line + q + i] = R[(e + i) & 15];
                else
                    R[(e + i) & 15] = D[line + q + i];
            }
            break;
        case 5:  // RV
            for (std::uint32_t i = 0; i < q; ++i) {
                if (store)
                    D[line + i] = R[(16 - q + i) & 15];
                else
                    R[16 - q + i] = D[line + i];
            }
            break;
        case 6:
        case 7: {  // PV, UV
            const std::uint32_t shift = form == 6 ? 8 : 7;
            for (std::uint32_t i = 0; i < 8; ++i) {
                if (store) {
                    const std::uint32_t lane = (std::uint32_t{R[2 * i]} << 8) | R[2 * i + 1];
                    D[(a + i) & 0xFFF] = static_cast<std::uint8_t>(lane >> shift);
                } else {
                    const std::uint32_t lane = (std::uint32_t{window((a & 7) + i)} << shift) & 0xFFFF;
                    R[2 * i] = static_cast<std::uint8_t>(lane >> 8);
                    R[2 * i + 1] = static_cast<std::uint8_t>(lane);
                }
            }
            break;
        }
    }
}
