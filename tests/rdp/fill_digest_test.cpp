// A fixed pseudo-random soak of fill-mode drawing: colour images of every drawable size at any address
// (often near the end of RDRAM), random scissors, fill rectangles, texture rectangles and triangles with
// random edge words, sent in lists that end at random points, so commands are split between lists. The
// machine's record behind RDRAM must stay untouched; RDRAM, the extra bits, the DP registers and the last
// span lines the walker wrote are printed as one digest line, which CI compares across the instruction-set levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "rdp_fixture.h"
#include "rdp_soak.h"

namespace {

class Soak : public SoakRandom {
public:
    using SoakRandom::SoakRandom;

    // Mostly near the end of RDRAM or its start, sometimes anywhere in the 24 bits.
    u32 image_address() {
        switch (below(4)) {
            case 0: return 0x800000 - below(0x4000);
            case 1: return 0xFFFFFF - below(0x4000);
            case 2: return below(0x4000);
            default: return word() & 0xFFFFFF;
        }
    }
    // A 10.2 coordinate, mostly small so that the soak stays quick, sometimes anywhere in 12 bits.
    u32 coordinate() { return one_in(8) ? below(0x1000) : below(256 << 2); }

    void add_command(RdpList& list) {
        switch (below(10)) {
            case 0:
                list.set_color_image(below(8), 1 + below(3), 1 + (one_in(4) ? below(1024) : below(128)),
                                     image_address());
                break;
            case 1:
                list.set_scissor(coordinate(), coordinate(), coordinate(), coordinate(), one_in(4), below(2));
                break;
            case 2:
                // Fill mode with random blender and coverage bits, but none that stop it.
                list.fill_mode(word() & ~0x74u);
                break;
            case 3: list.set_fill_color(word()); break;
            case 4:
            case 5: list.fill_rectangle(coordinate(), coordinate(), coordinate(), coordinate()); break;
            case 6: {  // texture rectangle, drawn as a rectangle in fill mode
                const u32 number = 0x24 + below(2);
                list.words({(number << 24) | (coordinate() << 12) | coordinate(),
                            (below(8) << 24) | (coordinate() << 12) | coordinate(), word(), word()});
                break;
            }
            default: add_triangle(list); break;
        }
    }

    // Edges near the drawing area with gentle slopes, or entirely random words.
    void add_triangle(RdpList& list) {
        const u32 number = 0x08 + below(8);
        RdpEdges e;
        if (one_in(4)) {
            e = {below(2),
                 static_cast<i32>(word()),
                 static_cast<i32>(word()),
                 static_cast<i32>(word()),
                 static_cast<i32>(word()),
                 static_cast<i32>(word()),
                 static_cast<i32>(word()),
                 static_cast<i32>(word()),
                 static_cast<i32>(word()),
                 static_cast<i32>(word()),
                 below(8),
                 below(8)};
        } else {
            auto y = [&] { return static_cast<i32>(below(300 << 2)) - (40 << 2); };
            auto x = [&] { return static_cast<i32>(below(300 << 16)) - (40 << 16); };
            auto slope = [&] { return static_cast<i32>(below(8 << 16)) - (4 << 16); };
            i32 ys[3] = {y(), y(), y()};
            std::sort(ys, ys + 3);
            e = {below(2), ys[2], ys[1], ys[0], x(), slope(), x(), slope(), x(), slope(), 0, below(8)};
        }
        const u32 extra_words = (RdpCommandLengthTable[number] / 4) - 8;
        std::vector<u32> rest(extra_words);
        for (u32& w : rest) w = word();
        list.triangle(e, number, rest);
    }
};

}  // namespace

TEST(RdpFillSoak, DigestOfRandomFillModeDrawing) {
    RdpMachine m;
    std::vector<u8> neighbour(sizeof(SiDevice));
    std::memcpy(neighbour.data(), &m.d->si, sizeof(SiDevice));
    Soak soak(0x5EED0F11);

    RdpList start;
    start.set_color_image(0, 2, 320, 0x100000).set_scissor(0, 0, 320 << 2, 240 << 2).fill_mode();
    m.run(start);
    // Lists at alternating addresses, each cut at a random word: whatever command the cut splits is
    // completed by the next list.
    u32 carried = 0;
    std::vector<u32> pending;
    for (u32 round = 0; round < 2000; ++round) {
        RdpList list;
        const u32 commands = 1 + soak.below(6);
        for (u32 c = 0; c < commands; ++c) soak.add_command(list);
        pending.insert(pending.end(), list.data().begin(), list.data().end());
        const u32 send = soak.one_in(3) ? static_cast<u32>(pending.size())
                                        : 2 * (1 + soak.below(static_cast<u32>(pending.size()) / 2));
        const u32 at = (round & 1) ? 0x700000 : 0x708000;
        m.write_words(at, std::vector<u32>(pending.begin(), pending.begin() + send));
        m.store(kDpRegionStart + 4 * DpReg::START, at);
        m.store(kDpRegionStart + 4 * DpReg::END, at + 4 * send);
        pending.erase(pending.begin(), pending.begin() + send);
        carried += static_cast<u32>(pending.size());
        ASSERT_EQ(rdp_globals.fetch.rdp_stop_flag, 0) << "round " << round;
        ASSERT_LE(rdp_globals.fetch.buffer.command_write_index, kDpCommandBufferWords);
    }
    EXPECT_GT(carried, 0u) << "some lists ended inside a command";
    EXPECT_EQ(std::memcmp(neighbour.data(), &m.d->si, sizeof(SiDevice)), 0) << "the record behind RDRAM";

    u64 h = kRdpDigestStart;
    h = rdp_digest(h, m.rdram(), kRdramSize);
    h = rdp_digest(h, rdp_globals.RdramExtraBits, sizeof rdp_globals.RdramExtraBits);
    h = rdp_digest(h, m.d->rdp.regs, sizeof m.d->rdp.regs);
    h = rdp_digest(h, &rdp_globals.span_table, sizeof rdp_globals.span_table);
    std::printf("digest rdp fill %016llx\n", static_cast<unsigned long long>(h));
}
