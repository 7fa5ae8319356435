// The rasteriser's state: one process-wide record, `rdp_globals`.
//
// The rasteriser has no record of its own inside `Device`: everything it keeps between commands and
// between pixels lives here, reached directly by every rasteriser routine (no record is passed between
// them). The record is split into groups by concern, each named after the work that writes it; a routine
// of one concern reads other groups freely but writes only its own (and the drawing it is asked to do).
// Construction (`rdp_state_init`, rdp/startup.cpp) zeroes the whole record, then sets every initial value
// and builds the lookup tables, so each constructed machine starts the rasteriser afresh. One machine at
// a time draws.
//
// Fixed-point values follow the hardware: x positions and attributes are s.16 (16 fraction bits) in
// 32-bit words, y positions 10.2 quarter lines. Values that can pass 2^31 are kept and stepped as u32 and
// read as i32 only to compare or to shift arithmetically.
#pragma once

#include "core/types.h"

// ---- Shared value types -------------------------------------------------------------------------------

// A colour register: four channels, each 0-255 when a command sets it, up to 9 bits inside the pipeline.
struct RdpColor {
    i32 r, g, b, a;
};
using TexelRegister = RdpColor;

// One primitive in the layout of the shaded, textured, z-buffered triangle command: 44 words. Word 0
// holds the command number, `left_major`, the mip level count, the tile and YL; word 1 YM and YH; words
// 2-7 the three edges (XL, DxLDy, XH, DxHDy, XM, DxMDy); 8-23 shade, 24-39 texture, 40-43 depth.
struct RdpPrimitive {
    u32 words[44];
};

// ---- Routine slots ------------------------------------------------------------------------------------

// A command handler: the command's first two words, its number, and the words fetched from its first
// word to the end of the buffer. Further words are read from the command buffer at the read index + 2.
using RdpCommandFn = void (*)(u32 w0, u32 w1, u32 command, u32 words_available);
// Draws the valid lines first_line..last_line of the span table.
using SpanRendererFn = void (*)(i32 first_line, i32 last_line, i32 tile, i32 left_major);
using DitherValueFn = void (*)(i32 x, i32 y, i32* rgb_dither, i32* alpha_dither);
using RgbDitherFn = void (*)(i32* r, i32* g, i32* b, i32 rgb_dither);
// Integer parts of S, T, W in; s and t out as 17-bit values with an overflow code in bits 18..17.
using TexCoordDivideFn = void (*)(i32 s, i32 t, i32 w, i32* out_s, i32* out_t);
// Pixel access by pixel index (y x colour-image width + x).
using PixelFillFn = void (*)(u32 pixel);
using PixelReadFn = void (*)(u32 pixel, u32* memory_coverage);
using PixelWriteFn = void (*)(u32 pixel, i32 r, i32 g, i32 b, i32 blend, u32 coverage, u32 memory_coverage);

// ---- Command fetch ------------------------------------------------------------------------------------

constexpr u32 kDpCommandBufferWords = 65536;

// Words from `command_read_index` up to `command_write_index` are fetched but not yet parsed.
struct DpCommandBuffer {
    u32 command_read_index;
    u32 words[kDpCommandBufferWords];  // host values of the big-endian command words
    u32 command_write_index;
};

struct RdpFetchState {
    DpCommandBuffer buffer;
    i32 rdp_stop_flag;     // set by an unsupported case; from then on every fetched word is dropped
    u32 rdram_word_limit;  // the last RDRAM word the fetch reads
};

// ---- State commands -----------------------------------------------------------------------------------

// The decoded set-other-modes word, one field per i32 in this order, then `modes_changed` and the flags
// the mode change derives from them.
struct RenderMode {
    i32 cycle_type;  // 0 one-cycle, 1 two-cycle, 2 copy, 3 fill
    i32 perspective_enable;
    i32 detail_texture_enable;
    i32 sharpen_texture_enable;
    i32 lod_enable;
    i32 tlut_enable;
    i32 tlut_type_ia;
    i32 sample_2x2;
    i32 mid_texel;
    i32 bilerp_cycle0;
    i32 bilerp_cycle1;
    i32 convert_one;
    i32 key_enable;
    i32 rgb_dither_select;
    i32 alpha_dither_select;
    i32 blend_p_0;
    i32 blend_p_1;
    i32 blend_a_0;
    i32 blend_a_1;
    i32 blend_m_0;
    i32 blend_m_1;
    i32 blend_b_0;
    i32 blend_b_1;
    i32 force_blend;
    i32 alpha_from_coverage;
    i32 coverage_times_alpha;
    i32 z_mode;
    i32 coverage_destination;
    i32 color_on_coverage;
    i32 image_read_enable;
    i32 z_update_enable;
    i32 z_compare_enable;
    i32 antialias_enable;
    i32 z_source_primitive;
    i32 alpha_dither_enable;
    i32 alpha_compare_enable;

    i32 modes_changed;  // the next primitive re-derives the flags below and the routine slots

    // Derived by the mode change (rdp/mode_change.cpp).
    i32 lod_needed;
    i32 blend0_is_alpha_over;
    i32 blend1_is_alpha_over;
    i32 blend0_reads_memory_alpha;
    i32 blend1_reads_memory_alpha;
    i32 dither_select;
    i32 final_blend_reads_memory_alpha;
    i32 first_blend_reads_memory_alpha;
};

// 12-bit unsigned 10.2 pixels: XH, YH the upper-left corner, XL, YL the lower-right.
struct ScissorBox {
    u16 xl, yl, xh, yh;
    i32 field;     // interlaced: only lines of one parity are drawn
    i32 keep_odd;  // which parity
};

struct ColorImage {
    u32 address;  // 24 bits
    i32 format;   // 3 bits
    i32 size;     // pixel size code: 0 4-bit, 1 8-bit, 2 16-bit, 3 32-bit
    i32 width;    // 1-1024 pixels
};

struct KeyRegisters {
    i32 center_r, center_g, center_b;
    i32 scale_r, scale_g, scale_b;
    i32 width_r, width_g, width_b;
};

// YUV conversion: K0-K3 are 2 x (signed 9-bit field) + 1, K4 and K5 unsigned 9-bit.
struct ConvertFactors {
    i32 k0, k1, k2, k3, k4, k5;
};

struct PrimitiveDepth {
    u32 z;   // bits 30..16 of the command word, in place
    u16 dz;  // depth delta
};

struct RdpStateRegisters {
    RdpColor blend_color;
    RdpColor fog_color;
    RdpColor primitive_color;
    RdpColor env_color;
    ColorImage color_image;
    u32 depth_image_address;  // 24 bits
    u32 fill_color;
    ScissorBox scissor;
    KeyRegisters key;
    ConvertFactors convert;
    i32 primitive_lod_fraction;  // 8 bits
    i32 primitive_min_level;     // 5 bits
    PrimitiveDepth primitive_depth;
};

// ---- Edge walker --------------------------------------------------------------------------------------

// Per-primitive attribute steps for the span renderers, written by the step set-up of every primitive.
struct SpanSteps {
    i32 dr_dx, dg_dx, db_dx, da_dx, ds_dx, dt_dx, dw_dx;  // the x steps with their low 5 bits cleared
    i32 dz_dx;
    i32 dr_dx_coarse, dg_dx_coarse, db_dx_coarse, da_dx_coarse;  // 13-bit two's complement
    i32 dz_dx_coarse;
    i32 dr_dy_coarse, dg_dy_coarse, db_dy_coarse, da_dy_coarse;
    i32 dz_dy_coarse;
    i32 ds_dy, dt_dy, dw_dy;  // the y steps with their low 15 bits cleared
    i32 dz_per_pixel;         // power-of-two depth slope
};

// One screen line of the primitive being drawn.
struct SpanLine {
    i32 lx;                      // x bound from the minor edges, whole pixels
    i32 rx;                      // x bound from the major edge, whole pixels; drawing starts here
    i32 unscissored_x;           // major-edge x at the sampling quarter line, before the scissor
    i32 valid;                   // the line is drawn
    i32 r, g, b, a, s, t, w, z;  // attribute values at the span start, low 10 bits clear
    i32 major_x[4];              // major-edge x per quarter line, clamped, in 1/8 pixel
    i32 minor_x[4];              // minor-edge x per quarter line, clamped, in 1/8 pixel
    i32 invalid[4];              // the quarter line is outside the y range or the edges cross there
};

// Lines 0-1023 by integer screen line, and line 1024: with the scissor at its lowest line a primitive
// reaching 1024.0 walks one line further, every quarter line of which is outside the y range. That line
// is written (never valid) and never drawn.
constexpr u32 kSpanTableLines = 1025;

struct SpanTable {
    SpanLine lines[kSpanTableLines];
};

struct RdpWalkerState {
    SpanSteps steps;
    i32 primitive_max_level;  // the mip level count - 1 of the primitive being drawn
    SpanRendererFn span_renderer_1cycle;
    SpanRendererFn span_renderer_2cycle;
    DitherValueFn dither_value_routine;
    RgbDitherFn rgb_dither_routine;
    TexCoordDivideFn texcoord_divide_routine;
};

// ---- Copy and fill modes ------------------------------------------------------------------------------

struct RdpCopyFillState {
    u32 rdp_status_words[5];  // only word 3 is written: 1 when fill mode stops the rasteriser
    u32 rdram_byte_limit;     // the last RDRAM byte copy mode writes
};

// ---- Texture memory and tiles -------------------------------------------------------------------------

// 4 KB of texture memory, seen three ways: bytes 0x000-0xFFF in the console's big-endian order,
// halfwords 0x000-0x7FF (the lower half 0x000-0x3FF, the upper 0x400-0x7FF; the low two bits of a
// halfword index are its bank), and 64-bit words 0x000-0x1FF of four halfwords each. The host keeps
// halfwords in its own (little-endian) order, so a halfword is one load and byte b of the console's view
// is host byte b ^ 1.
struct TextureMemory {
    alignas(16) u16 halfwords[2048];

    u8 byte(u32 b) const { return reinterpret_cast<const u8*>(halfwords)[(b & 0xFFF) ^ 1]; }
    u16 halfword(u32 h) const { return halfwords[h & 0x7FF]; }
    u64 word(u32 w) const {
        const u16* p = halfwords + (w & 0x1FF) * 4;
        return (u64{p[0]} << 48) | (u64{p[1]} << 32) | (u64{p[2]} << 16) | p[3];
    }
};
static_assert(std::endian::native == std::endian::little, "texture memory keeps host-order halfwords");

struct TileDescriptor {
    i32 format;        // 0 RGBA, 1 YUV, 2 CI, 3 IA, 4 I; 5-7 kept as written
    i32 size;          // texel size code
    i32 line;          // row stride in TMEM words
    i32 tmem_address;  // first TMEM word
    i32 palette;
    i32 clamp_t, mirror_t;
    i32 clamp_s, mirror_s;
    i32 mask_t, shift_t;
    i32 mask_s, shift_s;
    u16 sl, tl, sh, th;  // 10.2 texels
    i32 width;           // ((sh >> 2) - (sl >> 2)) & 0x3FF
    i32 height;          // ((th >> 2) - (tl >> 2)) & 0x3FF
    i32 clamp_s_effective;
    i32 clamp_t_effective;
    i32 mask_s_capped;  // min(mask_s, 10)
    i32 mask_t_capped;
    i32 fetch_index;    // format << 2 | size
    i32 palette_class;  // ((format + 2) & 3) | size << 2
};

// The RDRAM source of the next texture load.
struct TextureImage {
    u32 address;  // 24 bits
    i32 size;     // pixel size code
    i32 width;    // 1-1024 texels
};

// TMEM's halfwords as RGBA 5:5:5:1 texels widened to four 16-bit channels (R, G, B, A), so that the
// bilinear sampler reads a texel with one 8-byte load. A load invalidates it; the sampler that needs it
// rebuilds it first.
struct Rgba16View {
    bool valid;
    alignas(16) u16 texels[2048][4];
};

struct RdpTextureState {
    TileDescriptor tiles[8];
    TextureMemory tmem;
    TextureImage texture_image;
};

// ---- Texture coordinates and sampling -----------------------------------------------------------------

struct RdpTexelState {
    TexelRegister texel0;
    TexelRegister texel1;
    TexelRegister next_texel;  // the next pixel's first-cycle texel in two-cycle mode
};

// ---- Frame-buffer access ------------------------------------------------------------------------------

constexpr u32 kRdramExtraBitsSize = 0x400000;  // one byte per RDRAM halfword

struct RdpPixelState {
    PixelFillFn pixel_fill_routine;
    PixelReadFn pixel_read_1cycle_routine;
    PixelReadFn pixel_read_2cycle_routine;
    PixelWriteFn pixel_write_routine;
    RdpColor memory_color;         // the blender's memory input
    RdpColor memory_color_2cycle;  // what the two-cycle readers read
    u32 rdram_halfword_limit;      // the last RDRAM halfword the pixel routines reach
};

// ---- Span pipeline ------------------------------------------------------------------------------------

struct RdpSpanState {
    RdpColor shade_color;
    i32 lod_fraction;  // 0-0x1FF
};

// ---- Coverage -----------------------------------------------------------------------------------------

struct RdpCoverageState {
    u8 CoverageBuffer[1024];  // the 8-sample mask of each x of the line being drawn
};

// ---- Depth --------------------------------------------------------------------------------------------

struct RdpDepthState {
    i32 blender_shift_a;
    i32 blender_shift_b;
    i32 previous_memory_dz_code;
    i32 previous_blender_shift_a;  // the first blender cycle's shifts in two-cycle mode
    i32 previous_blender_shift_b;
};

// ---- Blender ------------------------------------------------------------------------------------------

// Where each blender input of the two sets (set 0 one-cycle mode and the first cycle, set 1 the second)
// is read from; set other modes points them.
struct BlenderInputTable {
    const i32* p_b[2];
    const i32* p_g[2];
    const i32* p_r[2];
    const i32* a[2];
    const i32* m_b[2];
    const i32* m_g[2];
    const i32* m_r[2];
    const i32* b[2];
};

struct RdpBlenderState {
    BlenderInputTable inputs;
    RdpColor blended_color;  // result of the first blender cycle
    i32 one_minus_a;         // (NOT A) & 0xFF of the A input in use, written before each blend
    i32 constant_255;
    i32 constant_zero;
};

// ---- Dither -------------------------------------------------------------------------------------------

struct RdpDitherState {
    i32 noise_register;  // the combiner's noise input
    i32 rdp_noise_seed;  // linear congruential generator
};

// ---- Colour combiner ----------------------------------------------------------------------------------

// 16 slots of [cycle 0, cycle 1]; the cycle-1 entries also serve one-cycle mode. The three colour entries
// of one kind point at the R, G, B channels of one register or all at one value, so a reader that only
// needs to know which register a selector names tests the R entry.
struct CombinerInputTable {
    const i32* alpha_add[2];
    const i32* alpha_mul[2];
    const i32* alpha_sub_a[2];
    const i32* alpha_sub_b[2];
    const i32* b_add[2];
    const i32* g_add[2];
    const i32* r_add[2];
    const i32* b_mul[2];
    const i32* g_mul[2];
    const i32* r_mul[2];
    const i32* b_sub_a[2];
    const i32* g_sub_a[2];
    const i32* r_sub_a[2];
    const i32* b_sub_b[2];
    const i32* g_sub_b[2];
    const i32* r_sub_b[2];
};

struct RdpCombinerState {
    CombinerInputTable inputs;
    RdpColor combined_color;  // result of the last cycle evaluated, 0-511 per channel
    RdpColor pixel_color;     // the combiner's clamped colour and the pixel alpha
    i32 key_alpha;
    i32 constant_one;  // 256
};

// ---- Lookup tables (built at start-up, rdp/tables.cpp) ------------------------------------------------

struct RdpLookupTables {
    u16 DepthCompressTable[262144];  // 18-bit depth to the stored word's bits 15..2
    i32 DepthExpandTable[16384];     // 14-bit stored depth back to 18 bits
    u8 CoverageInfoTable[256][4];    // count, centre bit, x offset, y offset of a mask
    i32 FloorLog2Table[256];
    u8 Expand5To8Table[32];
    u32 TileMaskTable[16];
    i32 Clamp9To8Table[512];
    i32 SignExtend9Table[512];
    i32 PerspectiveRecipTable[32768];  // reciprocal << 4 | shift
    u8 BlendDivideTable[32768];        // divisor code << 11 | dividend
    u16 PowerOfTwoFloorTable[65536];
};

// ---- The record ---------------------------------------------------------------------------------------

struct RdpGlobals {
    Device* device;  // the machine being drawn for
    u8* rdram;       // its `Rdram`, for direct pixel access

    RdpFetchState fetch;
    RenderMode mode;
    RdpStateRegisters regs;
    RdpWalkerState walker;
    SpanTable span_table;
    RdpCopyFillState copy_fill;
    RdpTextureState texture;
    RdpTexelState texels;
    RdpPixelState pixel;
    u8 RdramExtraBits[kRdramExtraBitsSize];  // two extra bits beside each RDRAM halfword
    RdpSpanState span;
    RdpCoverageState coverage;
    RdpDepthState depth;
    RdpBlenderState blender;
    RdpDitherState dither;
    RdpCombinerState combiner;
    RdpLookupTables tables;
    Rgba16View rgba16_view;  // last: the hot state keeps its places
};

extern RdpGlobals rdp_globals;
