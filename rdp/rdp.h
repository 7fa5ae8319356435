// RDP: the rasteriser.
//
// The rasteriser is not clocked: a write of the DP END register fetches the announced command words from
// RDRAM or DMEM, cuts them into commands and draws them, all inside the write. Its registers live in
// `RdpDevice` inside the machine; everything else it keeps is the process-wide `rdp_globals`
// (rdp/state.h), set up afresh by `rdp_state_init` when a machine is constructed.
#pragma once

#include "core/types.h"
#include "rdp/state.h"

constexpr u32 kDpRegionStart = 0x04100000;

namespace DpReg {
constexpr u32 START = 0;
constexpr u32 END = 1;
constexpr u32 CURRENT = 2;
constexpr u32 STATUS = 3;
}  // namespace DpReg

// DP STATUS bits the rasteriser keeps.
constexpr u32 kDpStatusCommandSource = 0x1;  // command words come from DMEM
constexpr u32 kDpStatusBit1 = 0x2;           // cleared by END writes and STATUS request 0x4; never set
constexpr u32 kDpStatusBit2 = 0x4;           // set and cleared by STATUS requests 0x20 and 0x10

// A command word's field of `width` bits at `shift`.
constexpr u32 rdp_field(u32 word, u32 shift, u32 width) { return (word >> shift) & ((1u << width) - 1); }

struct RdpDevice {
    u32 regs[8];  // START, END, CURRENT, STATUS, then four registers kept as written; the back pointer follows
    Device* device;
};

// rdp/rdp.cpp: the DP registers
void rdp_init(RdpDevice* rdp, Device* device);
int dp_reg_read(void* record, u32 address, u32* word);
int dp_reg_write(void* record, u32 address, u32 data, u32 mask);

// rdp/command_fetch.cpp: fetching and parsing a command list
extern const u32 RdpCommandLengthTable[64];  // bytes per command
extern const RdpCommandFn RdpCommandTable[64];
void rdp_process_command_list(RdpDevice* rdp);  // the work of an END write

// rdp/state_commands.cpp
void rdp_cmd_no_op(u32 w0, u32 w1, u32 command, u32 words_available);
void rdp_cmd_invalid(u32 w0, u32 w1, u32 command, u32 words_available);
void rdp_cmd_sync_load(u32 w0, u32 w1, u32 command, u32 words_available);
void rdp_cmd_sync_pipe(u32 w0, u32 w1, u32 command, u32 words_available);
void rdp_cmd_sync_tile(u32 w0, u32 w1, u32 command, u32 words_available);
void rdp_cmd_sync_full(u32 w0, u32 w1, u32 command, u32 words_available);
void rdp_cmd_set_key_gb(u32 w0, u32 w1, u32 command, u32 words_available);
void rdp_cmd_set_key_r(u32 w0, u32 w1, u32 command, u32 words_available);
void rdp_cmd_set_convert(u32 w0, u32 w1, u32 command, u32 words_available);
void rdp_cmd_set_scissor(u32 w0, u32 w1, u32 command, u32 words_available);
void rdp_cmd_set_prim_depth(u32 w0, u32 w1, u32 command, u32 words_available);
void rdp_cmd_set_render_mode(u32 w0, u32 w1, u32 command, u32 words_available);
void rdp_cmd_set_fill_color(u32 w0, u32 w1, u32 command, u32 words_available);
void rdp_cmd_set_fog_color(u32 w0, u32 w1, u32 command, u32 words_available);
void rdp_cmd_set_blend_color(u32 w0, u32 w1, u32 command, u32 words_available);
void rdp_cmd_set_prim_color(u32 w0, u32 w1, u32 command, u32 words_available);
void rdp_cmd_set_env_color(u32 w0, u32 w1, u32 command, u32 words_available);
void rdp_cmd_set_depth_image(u32 w0, u32 w1, u32 command, u32 words_available);
void rdp_cmd_set_color_image(u32 w0, u32 w1, u32 command, u32 words_available);

// rdp/primitive_commands.cpp: every drawing command ends in rdp_rasterize_primitive
void rdp_cmd_triangle(u32 w0, u32 w1, u32 command, u32 words_available);
void rdp_cmd_triangle_z(u32 w0, u32 w1, u32 command, u32 words_available);
void rdp_cmd_triangle_texture(u32 w0, u32 w1, u32 command, u32 words_available);
void rdp_cmd_triangle_texture_z(u32 w0, u32 w1, u32 command, u32 words_available);
void rdp_cmd_triangle_shade(u32 w0, u32 w1, u32 command, u32 words_available);
void rdp_cmd_triangle_shade_z(u32 w0, u32 w1, u32 command, u32 words_available);
void rdp_cmd_triangle_shade_texture(u32 w0, u32 w1, u32 command, u32 words_available);
void rdp_cmd_triangle_shade_texture_z(u32 w0, u32 w1, u32 command, u32 words_available);
void rdp_cmd_texture_rectangle(u32 w0, u32 w1, u32 command, u32 words_available);
void rdp_cmd_texture_rectangle_flip(u32 w0, u32 w1, u32 command, u32 words_available);
void rdp_cmd_fill_rectangle(u32 w0, u32 w1, u32 command, u32 words_available);

// rdp/edge_walker.cpp: decoding, step set-up, the edge walk and the hand-off by cycle type
void rdp_rasterize_primitive(const RdpPrimitive* primitive);

// rdp/mode_change.cpp: re-derives the flags and routine slots after a mode command
void rdp_mode_change();

// rdp/fill_mode.cpp
void rdp_draw_fill_mode(i32 first_line, i32 last_line, i32 left_major);

// rdp/copy_mode.cpp
void rdp_draw_copy_mode(i32 first_line, i32 last_line, i32 tile, i32 left_major);

// rdp/span_1cycle.cpp: the one-cycle span renderers
void rdp_draw_spans_1cycle_next_texel(i32 first_line, i32 last_line, i32 tile, i32 left_major);
void rdp_draw_spans_1cycle_one_texel(i32 first_line, i32 last_line, i32 tile, i32 left_major);
void rdp_draw_spans_1cycle_untextured(i32 first_line, i32 last_line, i32 tile, i32 left_major);

// rdp/span_2cycle.cpp: the two-cycle span renderers
void rdp_draw_spans_2cycle_next_texel(i32 first_line, i32 last_line, i32 tile, i32 left_major);
void rdp_draw_spans_2cycle_two_texels(i32 first_line, i32 last_line, i32 tile, i32 left_major);
void rdp_draw_spans_2cycle_one_texel(i32 first_line, i32 last_line, i32 tile, i32 left_major);
void rdp_draw_spans_2cycle_untextured(i32 first_line, i32 last_line, i32 tile, i32 left_major);

// rdp/dither.cpp
void rdp_dither_values_with_noise(i32 x, i32 y, i32* rgb_dither, i32* alpha_dither);
void rdp_dither_values_plain(i32 x, i32 y, i32* rgb_dither, i32* alpha_dither);
void rdp_dither_values_off(i32 x, i32 y, i32* rgb_dither, i32* alpha_dither);
void rdp_rgb_dither_apply(i32* r, i32* g, i32* b, i32 rgb_dither);
void rdp_rgb_dither_off(i32* r, i32* g, i32* b, i32 rgb_dither);

// rdp/texel_fetch.h (inline): rdp_texel_read_one, _one_palette, _2x2, _2x2_palette
// rdp/texture_sample.h (inline): wrap and mirror, the 16-bit clamp, the three texture pipelines
// rdp/texture_lod.h (inline): the level of detail and the tile rules

// rdp/texture_coords.cpp
extern const TexCoordDivideFn TexCoordDivideTable[2];  // by perspective_enable
// Without perspective a coordinate passes through, sign-extended from 16 bits to 17.
inline i32 rdp_tex_coord_affine(i32 v) { return static_cast<i32>(static_cast<i16>(v)) & 0x1FFFF; }
void rdp_tex_coord_no_perspective(i32 s, i32 t, i32 w, i32* out_s, i32* out_t);
void rdp_tex_coord_perspective_divide(i32 s, i32 t, i32 w, i32* out_s, i32* out_t);

// rdp/texture_commands.cpp: texture image, tiles and loads
void rdp_cmd_load_tlut(u32 w0, u32 w1, u32 command, u32 words_available);
void rdp_cmd_set_tile_size(u32 w0, u32 w1, u32 command, u32 words_available);
void rdp_cmd_load_block(u32 w0, u32 w1, u32 command, u32 words_available);
void rdp_cmd_load_tile(u32 w0, u32 w1, u32 command, u32 words_available);
void rdp_cmd_set_tile(u32 w0, u32 w1, u32 command, u32 words_available);
void rdp_cmd_set_texture_image(u32 w0, u32 w1, u32 command, u32 words_available);

// rdp/tmem_load.cpp: the loader behind the three loads. Its rectangle is in the edge-word layout of a
// primitive: word 0 the command number (bits 29..24), the tile (18..16) and YL (13..0); word 1 YM (29..16)
// and YH (13..0); words 2-4 XL, XH, XM; word 5 the S (31..16) and T (15..0) starts; words 6 and 7 the
// fraction and integer halves of the S step (high halves) and T step (low halves); word 9 the T step per
// line (15..0). Word 8 is not read.
struct LoadRectangle {
    u32 words[10];
};
void rdp_tmem_load(const LoadRectangle* rect);

// rdp/combiner.cpp: set combine and the two-cycle evaluation (the one-cycle one is inline, rdp/combiner.h)
void rdp_cmd_set_combine(u32 w0, u32 w1, u32 command, u32 words_available);
void rdp_combiner_select_rgb_multiplier(const i32** r, const i32** g, const i32** b, u32 selector);
void rdp_combiner_select_alpha_input(const i32** entry, u32 selector);
// Both cycles of one pixel; `coverage` is rewritten with coverage times alpha, `alpha_compare_value`
// written only when the alpha compare is on.
void rdp_combine_pixel_two_cycle(i32 alpha_dither, u32* coverage, i32* alpha_compare_value);

// rdp/coverage.cpp: the 8-sample masks of one line into `CoverageBuffer`
void rdp_build_line_coverage(const SpanLine& line, i32 left_major);

// rdp/pixel_access.cpp: colour-image pixels in RDRAM, by pixel size
struct PixelAccessColumn {
    PixelFillFn fill;
    PixelReadFn read_2cycle;
    PixelReadFn read_1cycle;
    PixelWriteFn write;
};
extern const PixelAccessColumn PixelAccessTable[4];  // by pixel size code
void rdp_pixel_fill_4(u32 pixel);
void rdp_pixel_fill_8(u32 pixel);
void rdp_pixel_fill_16(u32 pixel);
void rdp_pixel_fill_32(u32 pixel);
void rdp_pixel_read_4_1cycle(u32 pixel, u32* memory_coverage);
void rdp_pixel_read_8_1cycle(u32 pixel, u32* memory_coverage);
void rdp_pixel_read_16_1cycle(u32 pixel, u32* memory_coverage);
void rdp_pixel_read_32_1cycle(u32 pixel, u32* memory_coverage);
void rdp_pixel_read_4_2cycle(u32 pixel, u32* memory_coverage);
void rdp_pixel_read_8_2cycle(u32 pixel, u32* memory_coverage);
void rdp_pixel_read_16_2cycle(u32 pixel, u32* memory_coverage);
void rdp_pixel_read_32_2cycle(u32 pixel, u32* memory_coverage);
void rdp_pixel_write_4(u32 pixel, i32 r, i32 g, i32 b, i32 blend, u32 coverage, u32 memory_coverage);
void rdp_pixel_write_8(u32 pixel, i32 r, i32 g, i32 b, i32 blend, u32 coverage, u32 memory_coverage);
void rdp_pixel_write_16(u32 pixel, i32 r, i32 g, i32 b, i32 blend, u32 coverage, u32 memory_coverage);
void rdp_pixel_write_32(u32 pixel, i32 r, i32 g, i32 b, i32 blend, u32 coverage, u32 memory_coverage);

// rdp/tables.cpp: the lookup tables, built once per construction
void rdp_build_tables(RdpLookupTables* tables);

// rdp/startup.cpp: the process-wide state, its initial values and the start-up steps
void rdp_state_init(Device* device);
