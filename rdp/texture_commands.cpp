// The texture commands: texture image, tiles, tile sizes and the three loads into texture memory.
// Todo: the commands and the loader; until they exist each is consumed and ignored.
#include "rdp/rdp.h"

void rdp_cmd_load_tlut(u32, u32, u32, u32) {}
void rdp_cmd_set_tile_size(u32, u32, u32, u32) {}
void rdp_cmd_load_block(u32, u32, u32, u32) {}
void rdp_cmd_load_tile(u32, u32, u32, u32) {}
void rdp_cmd_set_tile(u32, u32, u32, u32) {}
void rdp_cmd_set_texture_image(u32, u32, u32, u32) {}
