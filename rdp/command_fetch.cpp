// Command fetch: the work of a DP END write. The announced words are copied into the command buffer in
// chunks of at most 65536 words, from DMEM when STATUS says so (read again for every chunk) or else from
// RDRAM, and cut into commands by the command number in each command's first word.
//
// A list that ends inside a command leaves that command's words in the buffer; the next END appends
// behind them and parsing resumes there, so a command may be split over two lists. A command cut by the
// end of a chunk instead is fetched again whole at the start of the next chunk.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "core/device.h"
#include "rdp/rdp.h"

namespace {

// Register reads take no lock, so every register changes as one whole word.
void store_register(u32& reg, u32 value) { std::atomic_ref<u32>(reg).store(value, std::memory_order_relaxed); }

// Appends `n` words from word index `source` on, from DMEM (wrapping within its 4 KB) or RDRAM (within
// 8 MB; a word beyond the RDRAM limit reads as 0).
void fetch_words(const Device* device, bool from_dmem, u32 source, u32 n, u32* out) {
    if (from_dmem) {
        const u8* dmem = device->rsp.dmem;
        for (u32 k = 0; k < n; ++k) out[k] = load_be32(dmem + ((source + k) & 0x3FF) * 4);
        return;
    }
    const u8* rdram = device->ri.rdram;
    const u32 limit = rdp_globals.fetch.rdram_word_limit;
    for (u32 k = 0; k < n; ++k) {
        const u32 index = (source + k) & 0x1FFFFF;
        out[k] = index > limit ? 0 : load_be32(rdram + index * 4);
    }
}

// Moves the words of a command left unparsed by an earlier list to the front of the buffer, so that a
// full chunk fits behind them.
void move_unparsed_to_front(DpCommandBuffer& buffer) {
    if (buffer.command_read_index == 0) return;
    const u32 unparsed = buffer.command_write_index - buffer.command_read_index;
    std::memmove(buffer.words, buffer.words + buffer.command_read_index, unparsed * sizeof(u32));
    buffer.command_read_index = 0;
    buffer.command_write_index = unparsed;
}

enum class ParseEnd { Consumed, Incomplete };

// Runs every complete command in the buffer; stops early, leaving the read index at the command, when
// the last one is incomplete.
ParseEnd parse_commands(DpCommandBuffer& buffer) {
    const i32& stop = rdp_globals.fetch.rdp_stop_flag;
    while (buffer.command_read_index < buffer.command_write_index && stop == 0) {
        const u32 read = buffer.command_read_index;
        const u32 w0 = buffer.words[read];
        const u32 command = (w0 >> 24) & 0x3F;
        const u32 need = RdpCommandLengthTable[command] / 4;
        const u32 available = buffer.command_write_index - read;
        if (available < need) return ParseEnd::Incomplete;
        RdpCommandTable[command](w0, buffer.words[read + 1], command, available);
        buffer.command_read_index = read + need;
    }
    return ParseEnd::Consumed;
}

}  // namespace

// clang-format off
const u32 RdpCommandLengthTable[64] = {
    8,  8,  8,  8,   8,  8,   8,   8,    // 0x00-0x07
    32, 48, 96, 112, 96, 112, 160, 176,  // 0x08-0x0F: the triangles
    8,  8,  8,  8,   8,  8,   8,   8,    // 0x10-0x17
    8,  8,  8,  8,   8,  8,   8,   8,    // 0x18-0x1F
    8,  8,  8,  8,   16, 16,  8,   8,    // 0x20-0x27: the texture rectangles
    8,  8,  8,  8,   8,  8,   8,   8,    // 0x28-0x2F
    8,  8,  8,  8,   8,  8,   8,   8,    // 0x30-0x37
    8,  8,  8,  8,   8,  8,   8,   8,    // 0x38-0x3F
};
// clang-format on

// clang-format off
const RdpCommandFn RdpCommandTable[64] = {
    rdp_cmd_no_op,                     // 0x00
    rdp_cmd_invalid,                   // 0x01
    rdp_cmd_invalid,                   // 0x02
    rdp_cmd_invalid,                   // 0x03
    rdp_cmd_invalid,                   // 0x04
    rdp_cmd_invalid,                   // 0x05
    rdp_cmd_invalid,                   // 0x06
    rdp_cmd_invalid,                   // 0x07
    rdp_cmd_triangle,                  // 0x08
    rdp_cmd_triangle_z,                // 0x09
    rdp_cmd_triangle_texture,          // 0x0A
    rdp_cmd_triangle_texture_z,        // 0x0B
    rdp_cmd_triangle_shade,            // 0x0C
    rdp_cmd_triangle_shade_z,          // 0x0D
    rdp_cmd_triangle_shade_texture,    // 0x0E
    rdp_cmd_triangle_shade_texture_z,  // 0x0F
    rdp_cmd_invalid,                   // 0x10
    rdp_cmd_invalid,                   // 0x11
    rdp_cmd_invalid,                   // 0x12
    rdp_cmd_invalid,                   // 0x13
    rdp_cmd_invalid,                   // 0x14
    rdp_cmd_invalid,                   // 0x15
    rdp_cmd_invalid,                   // 0x16
    rdp_cmd_invalid,                   // 0x17
    rdp_cmd_invalid,                   // 0x18
    rdp_cmd_invalid,                   // 0x19
    rdp_cmd_invalid,                   // 0x1A
    rdp_cmd_invalid,                   // 0x1B
    rdp_cmd_invalid,                   // 0x1C
    rdp_cmd_invalid,                   // 0x1D
    rdp_cmd_invalid,                   // 0x1E
    rdp_cmd_invalid,                   // 0x1F
    rdp_cmd_invalid,                   // 0x20
    rdp_cmd_invalid,                   // 0x21
    rdp_cmd_invalid,                   // 0x22
    rdp_cmd_invalid,                   // 0x23
    rdp_cmd_texture_rectangle,         // 0x24
    rdp_cmd_texture_rectangle_flip,    // 0x25
    rdp_cmd_sync_load,                 // 0x26
    rdp_cmd_sync_pipe,                 // 0x27
    rdp_cmd_sync_tile,                 // 0x28
    rdp_cmd_sync_full,                 // 0x29
    rdp_cmd_set_key_gb,                // 0x2A
    rdp_cmd_set_key_r,                 // 0x2B
    rdp_cmd_set_convert,               // 0x2C
    rdp_cmd_set_scissor,               // 0x2D
    rdp_cmd_set_prim_depth,            // 0x2E
    rdp_cmd_set_render_mode,           // 0x2F set other modes
    rdp_cmd_load_tlut,                 // 0x30
    rdp_cmd_invalid,                   // 0x31
    rdp_cmd_set_tile_size,             // 0x32
    rdp_cmd_load_block,                // 0x33
    rdp_cmd_load_tile,                 // 0x34
    rdp_cmd_set_tile,                  // 0x35
    rdp_cmd_fill_rectangle,            // 0x36
    rdp_cmd_set_fill_color,            // 0x37
    rdp_cmd_set_fog_color,             // 0x38
    rdp_cmd_set_blend_color,           // 0x39
    rdp_cmd_set_prim_color,            // 0x3A
    rdp_cmd_set_env_color,             // 0x3B
    rdp_cmd_set_combine,               // 0x3C
    rdp_cmd_set_texture_image,         // 0x3D
    rdp_cmd_set_depth_image,           // 0x3E
    rdp_cmd_set_color_image,           // 0x3F
};
// clang-format on

void rdp_process_command_list(RdpDevice* rdp) {
    u32* regs = rdp->regs;
    DpCommandBuffer& buffer = rdp_globals.fetch.buffer;
    store_register(regs[DpReg::STATUS], regs[DpReg::STATUS] & ~kDpStatusBit1);

    // The low three bits of both addresses are ignored.
    const u32 cur = regs[DpReg::CURRENT] & ~7u;
    const u32 end = regs[DpReg::END] & ~7u;
    if (cur >= end) return;
    u32 remaining = (end - cur) / 4;
    u32 source = cur / 4;

    for (;;) {
        move_unparsed_to_front(buffer);
        const u32 n = std::min(remaining, kDpCommandBufferWords - buffer.command_write_index);
        const bool from_dmem = (regs[DpReg::STATUS] & kDpStatusCommandSource) != 0;
        fetch_words(rdp->device, from_dmem, source, n, buffer.words + buffer.command_write_index);
        buffer.command_write_index += n;
        source += n;
        remaining -= n;

        const ParseEnd parsed = rdp_globals.fetch.rdp_stop_flag ? ParseEnd::Consumed : parse_commands(buffer);
        if (parsed == ParseEnd::Incomplete) {
            // The list's end leaves the partial command buffered for the next list; a chunk's end has it
            // fetched again whole with the next chunk.
            if (remaining == 0) break;
            const u32 available = buffer.command_write_index - buffer.command_read_index;
            source -= available;
            remaining += available;
        }
        buffer.command_read_index = 0;
        buffer.command_write_index = 0;
        if (remaining == 0) break;
    }
    store_register(regs[DpReg::START], regs[DpReg::END]);
    store_register(regs[DpReg::CURRENT], regs[DpReg::END]);
}
