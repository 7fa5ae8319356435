// Test helpers for the rasteriser: command lists built word by word, written into RDRAM and announced
// through DP START and END on the bus, as a program does; readers for the pixels and the extra bits they
// leave behind.
#pragma once

#include <initializer_list>
#include <vector>

#include "rdp/rdp.h"
#include "support/machine.h"

// A value in s.16, the form of x positions, slopes and attributes.
constexpr i32 s16(double v) { return static_cast<i32>(v * 65536.0); }
// A y position in 10.2 quarter lines.
constexpr i32 q4(double y) { return static_cast<i32>(y * 4.0); }

// A triangle's edges: y values in quarter lines, x values and slopes in s.16.
struct RdpEdges {
    u32 left_major = 1;
    i32 yl = 0, ym = 0, yh = 0;
    i32 xl = 0, dxldy = 0, xh = 0, dxhdy = 0, xm = 0, dxmdy = 0;
    u32 level = 0, tile = 0;
};

// Shade values and steps in s.16, by channel R, G, B, A.
struct RdpShade {
    i32 value[4] = {}, dx[4] = {}, de[4] = {}, dy[4] = {};
};

// The 16 shade words of a shaded triangle command: integer halves, then fraction halves, two channels a
// word (R and G, then B and A).
inline std::vector<u32> rdp_shade_words(const RdpShade& s) {
    auto integers = [](const i32* v, int c) {
        return (static_cast<u32>(v[c]) & 0xFFFF0000) | (static_cast<u32>(v[c + 1]) >> 16);
    };
    auto fractions = [](const i32* v, int c) {
        return (static_cast<u32>(v[c]) << 16) | (static_cast<u32>(v[c + 1]) & 0xFFFF);
    };
    return {integers(s.value, 0),  integers(s.value, 2),  integers(s.dx, 0),  integers(s.dx, 2),
            fractions(s.value, 0), fractions(s.value, 2), fractions(s.dx, 0), fractions(s.dx, 2),
            integers(s.de, 0),     integers(s.de, 2),     integers(s.dy, 0),  integers(s.dy, 2),
            fractions(s.de, 0),    fractions(s.de, 2),    fractions(s.dy, 0), fractions(s.dy, 2)};
}

// The fields of a set tile command.
struct TileSetup {
    u32 format = 0, size = 2, line = 0, tmem_address = 0, palette = 0;
    u32 clamp_t = 0, mirror_t = 0, mask_t = 0, shift_t = 0;
    u32 clamp_s = 0, mirror_s = 0, mask_s = 0, shift_s = 0;
};

// A command list: pairs of words per 8-byte command, in the order they are sent.
class RdpList {
public:
    RdpList& words(std::initializer_list<u32> ws) {
        words_.insert(words_.end(), ws);
        return *this;
    }
    RdpList& command(u32 w0, u32 w1) { return words({w0, w1}); }

    RdpList& set_color_image(u32 format, u32 size, u32 width, u32 address) {
        return command(0x3F000000 | (format << 21) | (size << 19) | ((width - 1) & 0x3FF), address);
    }
    RdpList& set_depth_image(u32 address) { return command(0x3E000000, address); }
    // Corners in 10.2 pixels.
    RdpList& set_scissor(u32 xh, u32 yh, u32 xl, u32 yl, u32 field = 0, u32 keep_odd = 0) {
        return command(0x2D000000 | (xh << 12) | yh, (field << 25) | (keep_odd << 24) | (xl << 12) | yl);
    }
    RdpList& set_other_modes(u32 w0, u32 w1) { return command(0x2F000000 | (w0 & 0x00FFFFFF), w1); }
    RdpList& fill_mode(u32 w1 = 0) { return set_other_modes(3u << 20, w1); }
    RdpList& set_fill_color(u32 color) { return command(0x37000000, color); }
    // Corners in 10.2 pixels.
    RdpList& fill_rectangle(u32 xl, u32 yl, u32 xh, u32 yh) {
        return command(0x36000000 | (xl << 12) | yl, (xh << 12) | yh);
    }
    RdpList& sync_full() { return command(0x29000000, 0); }
    // A triangle command (0x08-0x0F): the edge words, then whatever the command number says follows.
    RdpList& triangle(const RdpEdges& e, u32 number = 0x08, const std::vector<u32>& rest = {}) {
        words({(number << 24) | (e.left_major << 23) | (e.level << 19) | (e.tile << 16) |
                   (static_cast<u32>(e.yl) & 0x3FFF),
               ((static_cast<u32>(e.ym) & 0x3FFF) << 16) | (static_cast<u32>(e.yh) & 0x3FFF), static_cast<u32>(e.xl),
               static_cast<u32>(e.dxldy), static_cast<u32>(e.xh), static_cast<u32>(e.dxhdy), static_cast<u32>(e.xm),
               static_cast<u32>(e.dxmdy)});
        words_.insert(words_.end(), rest.begin(), rest.end());
        return *this;
    }
    RdpList& append(const RdpList& other) {
        words_.insert(words_.end(), other.words_.begin(), other.words_.end());
        return *this;
    }

    // Texture commands. Bounds in 10.2 texels, except load block's SL and SH (whole texels) and DXT.
    RdpList& set_texture_image(u32 size, u32 width, u32 address) {
        return command(0x3D000000 | (size << 19) | ((width - 1) & 0x3FF), address);
    }
    RdpList& set_tile(u32 tile, const TileSetup& t) {
        return command(0x35000000 | (t.format << 21) | (t.size << 19) | (t.line << 9) | t.tmem_address,
                       (tile << 24) | (t.palette << 20) | (t.clamp_t << 19) | (t.mirror_t << 18) | (t.mask_t << 14) |
                           (t.shift_t << 10) | (t.clamp_s << 9) | (t.mirror_s << 8) | (t.mask_s << 4) | t.shift_s);
    }
    RdpList& set_tile_size(u32 tile, u32 sl, u32 tl, u32 sh, u32 th) {
        return texture_bounds(0x32, tile, sl, tl, sh, th);
    }
    RdpList& load_tile(u32 tile, u32 sl, u32 tl, u32 sh, u32 th) { return texture_bounds(0x34, tile, sl, tl, sh, th); }
    RdpList& load_tlut(u32 tile, u32 sl, u32 tl, u32 sh, u32 th) { return texture_bounds(0x30, tile, sl, tl, sh, th); }
    RdpList& load_block(u32 tile, u32 sl, u32 tl, u32 sh, u32 dxt) {
        return texture_bounds(0x33, tile, sl, tl, sh, dxt);
    }
    // Corners in 10.2 pixels, S and T in s10.5 texels, DsDx and DtDy in s5.10; 0x25 swaps s and t.
    RdpList& texture_rectangle(u32 tile, u32 xh, u32 yh, u32 xl, u32 yl, u32 s, u32 t, u32 dsdx, u32 dtdy,
                               u32 number = 0x24) {
        return words({(number << 24) | (xl << 12) | yl, (tile << 24) | (xh << 12) | yh, (s << 16) | (t & 0xFFFF),
                      (dsdx << 16) | (dtdy & 0xFFFF)});
    }

    const std::vector<u32>& data() const { return words_; }
    u32 bytes() const { return static_cast<u32>(words_.size() * 4); }

private:
    RdpList& texture_bounds(u32 command, u32 tile, u32 sl, u32 tl, u32 sh, u32 th) {
        return this->command((command << 24) | (sl << 12) | tl, (tile << 24) | (sh << 12) | th);
    }

    std::vector<u32> words_;
};

// Where lists go unless a test says otherwise: clear of the frame buffers the tests draw into.
constexpr u32 kRdpListAddress = 0x00600000;

struct RdpMachine : BusMachine {
    RdpMachine() : BusMachine(headless_config()) {}

    void write_words(u32 address, const std::vector<u32>& words) const {
        for (u32 w : words) {
            store_be32(rdram() + (address & 0x7FFFFC), w);
            address += 4;
        }
    }
    // START then END through the bus.
    void announce(u32 start, u32 end) const {
        store(kDpRegionStart + 4 * DpReg::START, start);
        store(kDpRegionStart + 4 * DpReg::END, end);
    }
    // Writes the list at `address` and announces it whole.
    void run(const RdpList& list, u32 address = kRdpListAddress) const {
        write_words(address, list.data());
        announce(address, address + list.bytes());
    }
    u32 dp_reg(u32 index) const { return load(kDpRegionStart + 4 * index); }
    const SpanLine& line(u32 y) const { return rdp_globals.span_table.lines[y]; }

    u8 byte(u32 address) const { return rdram()[address & 0x7FFFFF]; }
    u16 halfword(u32 address) const { return load_be16(rdram() + (address & 0x7FFFFE)); }
    u32 word(u32 address) const { return load_be32(rdram() + (address & 0x7FFFFC)); }
    // The extra bits beside the RDRAM halfword holding `address`.
    static u8 extra_bits(u32 address) { return rdp_globals.RdramExtraBits[(address >> 1) & 0x3FFFFF]; }
};
