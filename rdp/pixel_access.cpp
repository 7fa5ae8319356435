// Colour-image pixels in RDRAM. Set colour image installs the four routines of the image's pixel size
// (fill writer, two-cycle reader, one-cycle reader, writer), so that per-pixel code never tests the size.
//
// A pixel index is y x image width + x; the image address turns it into a halfword (16-bit), word
// (32-bit) or byte (8- and 4-bit) position, which wraps within the 8 MB. Beside every RDRAM halfword
// `RdramExtraBits` keeps two more bits: a 16-bit pixel's low coverage bits, or else a copy of the
// halfword's bit 0 (3 when set, 0 when clear).
#include "rdp/pixel32.h"

namespace {

constexpr RdpGlobals& g = rdp_globals;

u32 halfword_index(u32 pixel) { return (pixel + (g.regs.color_image.address >> 1)) & 0x3FFFFF; }
u32 word_index(u32 pixel) { return (pixel + (g.regs.color_image.address >> 2)) & 0x1FFFFF; }
u32 byte_address(u32 pixel) { return (pixel + g.regs.color_image.address) & 0x7FFFFF; }

u8 extra_bits_of(u32 bit0) { return bit0 ? 3 : 0; }

void set_color(RdpColor& color, i32 r, i32 gr, i32 b, i32 a) { color = {r, gr, b, a}; }

template <RdpColor RdpPixelState::*kDest>
void read_4(u32, u32* memory_coverage) {
    set_color(g.pixel.*kDest, 0, 0, 0, 0xE0);
    *memory_coverage = 7;
}

template <RdpColor RdpPixelState::*kDest>
void read_8(u32 pixel, u32* memory_coverage) {
    const u32 a = byte_address(pixel);
    const i32 v = a > g.copy_fill.rdram_byte_limit ? 0 : g.rdram[a];
    set_color(g.pixel.*kDest, v, v, v, 0xE0);
    *memory_coverage = 7;
}

template <RdpColor RdpPixelState::*kDest>
void read_16(u32 pixel, u32* memory_coverage) {
    Pixel16Image().read(g.pixel.*kDest, pixel, memory_coverage);
}

template <RdpColor RdpPixelState::*kDest>
void read_32(u32 pixel, u32* memory_coverage) {
    Pixel32Image().read(g.pixel.*kDest, pixel, memory_coverage);
}

}  // namespace

// ---- Fill writers -------------------------------------------------------------------------------------

// A 4-bit image cannot be filled: the rasteriser stops.
void rdp_pixel_fill_4(u32) { g.fetch.rdp_stop_flag = 1; }

// The byte of the fill word at the byte's position within its RDRAM word.
void rdp_pixel_fill_8(u32 pixel) {
    const u32 a = byte_address(pixel);
    if (a > g.copy_fill.rdram_byte_limit) return;
    const u32 v = (g.regs.fill_color >> (24 - 8 * (a & 3))) & 0xFF;
    g.rdram[a] = static_cast<u8>(v);
    if (a & 1) g.RdramExtraBits[a >> 1] = extra_bits_of(v & 1);
}

// The fill word's high half at even halfwords, its low half at odd ones: the RDRAM position decides,
// not the pixel index.
void rdp_pixel_fill_16(u32 pixel) {
    const u32 h = halfword_index(pixel);
    if (h > g.pixel.rdram_halfword_limit) return;
    const u32 v = (h & 1) ? g.regs.fill_color & 0xFFFF : g.regs.fill_color >> 16;
    store_be16(g.rdram + h * 2, static_cast<u16>(v));
    g.RdramExtraBits[h] = extra_bits_of(v & 1);
}

void rdp_pixel_fill_32(u32 pixel) {
    const u32 w = word_index(pixel);
    if (w > g.fetch.rdram_word_limit) return;
    const u32 v = g.regs.fill_color;
    store_be32(g.rdram + w * 4, v);
    g.RdramExtraBits[w * 2] = extra_bits_of((v >> 16) & 1);
    g.RdramExtraBits[w * 2 + 1] = extra_bits_of(v & 1);
}

// ---- Readers ------------------------------------------------------------------------------------------

void rdp_pixel_read_4_1cycle(u32 pixel, u32* memory_coverage) {
    read_4<&RdpPixelState::memory_color>(pixel, memory_coverage);
}
void rdp_pixel_read_8_1cycle(u32 pixel, u32* memory_coverage) {
    read_8<&RdpPixelState::memory_color>(pixel, memory_coverage);
}
void rdp_pixel_read_16_1cycle(u32 pixel, u32* memory_coverage) {
    read_16<&RdpPixelState::memory_color>(pixel, memory_coverage);
}
void rdp_pixel_read_32_1cycle(u32 pixel, u32* memory_coverage) {
    read_32<&RdpPixelState::memory_color>(pixel, memory_coverage);
}
void rdp_pixel_read_4_2cycle(u32 pixel, u32* memory_coverage) {
    read_4<&RdpPixelState::memory_color_2cycle>(pixel, memory_coverage);
}
void rdp_pixel_read_8_2cycle(u32 pixel, u32* memory_coverage) {
    read_8<&RdpPixelState::memory_color_2cycle>(pixel, memory_coverage);
}
void rdp_pixel_read_16_2cycle(u32 pixel, u32* memory_coverage) {
    read_16<&RdpPixelState::memory_color_2cycle>(pixel, memory_coverage);
}
void rdp_pixel_read_32_2cycle(u32 pixel, u32* memory_coverage) {
    read_32<&RdpPixelState::memory_color_2cycle>(pixel, memory_coverage);
}

// ---- Writers ------------------------------------------------------------------------------------------

// A 4-bit image holds zero bytes.
void rdp_pixel_write_4(u32 pixel, i32, i32, i32, i32, u32, u32) {
    const u32 a = byte_address(pixel);
    if (a <= g.copy_fill.rdram_byte_limit) g.rdram[a] = 0;
}

// An 8-bit image keeps red alone and no coverage.
void rdp_pixel_write_8(u32 pixel, i32 r, i32, i32, i32, u32, u32) {
    const u32 a = byte_address(pixel);
    if (a > g.copy_fill.rdram_byte_limit) return;
    const u32 v = static_cast<u32>(r) & 0xFF;
    g.rdram[a] = static_cast<u8>(v);
    if (a & 1) g.RdramExtraBits[a >> 1] = extra_bits_of(v & 1);
}

void rdp_pixel_write_16(u32 pixel, i32 r, i32 gr, i32 b, i32 blend, u32 coverage, u32 memory_coverage) {
    Pixel16Image().write(pixel, r, gr, b, blend, coverage, memory_coverage);
}

void rdp_pixel_write_32(u32 pixel, i32 r, i32 gr, i32 b, i32 blend, u32 coverage, u32 memory_coverage) {
    Pixel32Image().write(pixel, r, gr, b, blend, coverage, memory_coverage);
}

// clang-format off
const PixelAccessColumn PixelAccessTable[4] = {
    //  fill writer         two-cycle reader          one-cycle reader          writer
    {rdp_pixel_fill_4,  rdp_pixel_read_4_2cycle,  rdp_pixel_read_4_1cycle,  rdp_pixel_write_4},   // 4-bit
    {rdp_pixel_fill_8,  rdp_pixel_read_8_2cycle,  rdp_pixel_read_8_1cycle,  rdp_pixel_write_8},   // 8-bit
    {rdp_pixel_fill_16, rdp_pixel_read_16_2cycle, rdp_pixel_read_16_1cycle, rdp_pixel_write_16},  // 16-bit
    {rdp_pixel_fill_32, rdp_pixel_read_32_2cycle, rdp_pixel_read_32_1cycle, rdp_pixel_write_32},  // 32-bit
};
// clang-format on
