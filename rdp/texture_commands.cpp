// The texture commands: the texture image (the RDRAM source of the next load), the eight tile
// descriptors and their sizes, and the three loads. A load stores its bounds in the tile, then hands the
// loader the rectangle it covers in the layout of a primitive's edge words: load tile and load TLUT cover
// lines TL..TH with the bounds in 10.2 texels, load block one line with SL and SH in whole texels and a
// row step of DXT per 8-byte word.
#include "rdp/rdp.h"

namespace {

constexpr RdpGlobals& g = rdp_globals;

TileDescriptor& tile_of(u32 w1) { return g.texture.tiles[rdp_field(w1, 24, 3)]; }

void set_tile_bounds(TileDescriptor& tile, u32 sl, u32 tl, u32 sh, u32 th) {
    tile.sl = static_cast<u16>(sl);
    tile.tl = static_cast<u16>(tl);
    tile.sh = static_cast<u16>(sh);
    tile.th = static_cast<u16>(th);
    tile.width = static_cast<i32>(((sh >> 2) - (sl >> 2)) & 0x3FF);
    tile.height = static_cast<i32>(((th >> 2) - (tl >> 2)) & 0x3FF);
}

struct LoadFields {
    u32 tile, sl, tl, sh, th;  // th is DXT for load block
};

LoadFields load_fields(u32 w0, u32 w1) {
    return {rdp_field(w1, 24, 3), rdp_field(w0, 12, 12), rdp_field(w0, 0, 12), rdp_field(w1, 12, 12),
            rdp_field(w1, 0, 12)};
}

// Load tile and load TLUT: the same rectangle, told apart by the command number in word 0.
void load_rectangle_lines(u32 w0, u32 w1) {
    const LoadFields f = load_fields(w0, w1);
    set_tile_bounds(g.texture.tiles[f.tile], f.sl, f.tl, f.sh, f.th);
    const u32 x_low = ((f.sh >> 2) << 16) | ((f.sh & 3) << 14);
    const u32 x_high = ((f.sl >> 2) << 16) | ((f.sl & 3) << 14);
    const u32 size = static_cast<u32>(g.texture.texture_image.size);
    const LoadRectangle r = {{
        (w0 & 0xFF000000) | 0x800003 | (f.tile << 16) | f.th,
        ((f.th | 3) << 16) | f.tl,
        x_low,
        x_high,
        x_low,
        (f.sl << 19) | (f.tl << 3),
        0,
        (0x200u >> size) << 16,
        0x20,
        0x20,
    }};
    rdp_tmem_load(&r);
}

}  // namespace

void rdp_cmd_set_texture_image(u32 w0, u32 w1, u32, u32) {
    TextureImage& image = g.texture.texture_image;
    image.size = static_cast<i32>(rdp_field(w0, 19, 2));
    image.width = static_cast<i32>(rdp_field(w0, 0, 10)) + 1;
    image.address = w1 & 0xFFFFFF;
}

void rdp_cmd_set_tile(u32 w0, u32 w1, u32, u32) {
    TileDescriptor& tile = tile_of(w1);
    tile.format = static_cast<i32>(rdp_field(w0, 21, 3));
    tile.size = static_cast<i32>(rdp_field(w0, 19, 2));
    tile.line = static_cast<i32>(rdp_field(w0, 9, 9));
    tile.tmem_address = static_cast<i32>(rdp_field(w0, 0, 9));
    tile.palette = static_cast<i32>(rdp_field(w1, 20, 4));
    tile.clamp_t = static_cast<i32>(rdp_field(w1, 19, 1));
    tile.mirror_t = static_cast<i32>(rdp_field(w1, 18, 1));
    tile.mask_t = static_cast<i32>(rdp_field(w1, 14, 4));
    tile.shift_t = static_cast<i32>(rdp_field(w1, 10, 4));
    tile.clamp_s = static_cast<i32>(rdp_field(w1, 9, 1));
    tile.mirror_s = static_cast<i32>(rdp_field(w1, 8, 1));
    tile.mask_s = static_cast<i32>(rdp_field(w1, 4, 4));
    tile.shift_s = static_cast<i32>(rdp_field(w1, 0, 4));
    // A tile without a wrap mask always clamps.
    tile.clamp_s_effective = tile.clamp_s || tile.mask_s == 0;
    tile.clamp_t_effective = tile.clamp_t || tile.mask_t == 0;
    tile.mask_s_capped = tile.mask_s < 10 ? tile.mask_s : 10;
    tile.mask_t_capped = tile.mask_t < 10 ? tile.mask_t : 10;
    tile.fetch_index = (tile.format << 2) | tile.size;
    tile.palette_class = ((tile.format + 2) & 3) | (tile.size << 2);
}

void rdp_cmd_set_tile_size(u32 w0, u32 w1, u32, u32) {
    set_tile_bounds(tile_of(w1), rdp_field(w0, 12, 12), rdp_field(w0, 0, 12), rdp_field(w1, 12, 12),
                    rdp_field(w1, 0, 12));
}

void rdp_cmd_load_block(u32 w0, u32 w1, u32, u32) {
    const LoadFields f = load_fields(w0, w1);
    set_tile_bounds(g.texture.tiles[f.tile], f.sl, f.tl, f.sh, f.th);
    const u32 dxt = f.th;
    const u32 line = (f.tl & 0x3FF) << 2;
    const u32 size = static_cast<u32>(g.texture.texture_image.size);
    const LoadRectangle r = {{
        (w0 & 0xFF000000) | 0x800003 | (f.tile << 16) | line,
        ((line | 3) << 16) | line,
        f.sh << 16,
        f.sl << 16,
        f.sh << 16,
        (f.sl << 19) | (f.tl << 3),
        (dxt & 0xFF) << 8,
        ((0x80u >> size) << 16) | (dxt >> 8),
        0x20,
        0x20,
    }};
    rdp_tmem_load(&r);
}

void rdp_cmd_load_tile(u32 w0, u32 w1, u32, u32) { load_rectangle_lines(w0, w1); }
void rdp_cmd_load_tlut(u32 w0, u32 w1, u32, u32) { load_rectangle_lines(w0, w1); }
