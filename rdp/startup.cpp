// The rasteriser's state and its start-up: the last step of machine construction.
//
// The state is process-wide, so construction first wipes it: a second machine built in the same process
// starts the rasteriser exactly as the first did. Then come the initial values, the start-up steps in
// their order, and the lookup tables.
#include <cstring>
#include <type_traits>

#include "core/device.h"
#include "rdp/rdp.h"

static_assert(std::is_trivially_copyable_v<RdpGlobals>, "the rasteriser state is wiped with memset");

RdpGlobals rdp_globals;

namespace {

constexpr RdpGlobals& g = rdp_globals;

void set_initial_values() {
    g.pixel.pixel_fill_routine = rdp_pixel_fill_4;
    g.pixel.pixel_read_1cycle_routine = rdp_pixel_read_4_1cycle;
    g.pixel.pixel_read_2cycle_routine = rdp_pixel_read_4_2cycle;
    g.pixel.pixel_write_routine = rdp_pixel_write_4;
    g.walker.span_renderer_1cycle = rdp_draw_spans_1cycle_next_texel;
    g.walker.span_renderer_2cycle = rdp_draw_spans_2cycle_one_texel;
    g.walker.dither_value_routine = rdp_dither_values_with_noise;
    g.walker.rgb_dither_routine = rdp_rgb_dither_apply;
    g.walker.texcoord_divide_routine = rdp_tex_coord_no_perspective;
    g.blender.constant_255 = 255;
    g.combiner.constant_one = 256;
    g.dither.rdp_noise_seed = 1;
    // The upper-left corner at 2048.0, beyond every line and column: nothing is drawn before the first
    // set scissor.
    g.regs.scissor = {0, 0, 0x2000, 0x2000, 0, 0};
}

void point_combiner_at_one() {
    const i32* one = &g.combiner.constant_one;
    CombinerInputTable& t = g.combiner.inputs;
    for (const i32** slot : {t.alpha_add, t.alpha_mul, t.alpha_sub_a, t.alpha_sub_b, t.b_add, t.g_add, t.r_add, t.b_mul,
                             t.g_mul, t.r_mul, t.b_sub_a, t.g_sub_a, t.r_sub_a, t.b_sub_b, t.g_sub_b, t.r_sub_b}) {
        slot[0] = one;
        slot[1] = one;
    }
}

// Every tile as set tile and set tile size leave it with both command words zero.
void reset_tiles() {
    for (TileDescriptor& tile : g.texture.tiles) {
        tile.clamp_s_effective = 1;
        tile.clamp_t_effective = 1;
        tile.palette_class = 2;
    }
}

}  // namespace

// The wipe leaves zero whatever the steps zero: texture memory, the tiles' other fields, the combined,
// primitive and environment colours, the key, the stop flag and the status words.
void rdp_state_init(Device* device) {
    std::memset(&g, 0, sizeof g);
    set_initial_values();

    g.device = device;
    point_combiner_at_one();
    rdp_cmd_set_render_mode(0, 0, 0x2F, 2);
    g.mode.modes_changed = 1;
    std::memset(g.RdramExtraBits, 3, sizeof g.RdramExtraBits);
    reset_tiles();
    rdp_build_tables(&g.tables);
    g.copy_fill.rdram_byte_limit = 0x7FFFFF;
    g.pixel.rdram_halfword_limit = 0x3FFFFF;
    g.fetch.rdram_word_limit = 0x1FFFFF;
    g.rdram = device->ri.rdram;
}
