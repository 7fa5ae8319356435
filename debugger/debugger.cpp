// The one exchange with the remote debugger, and the run loop it hands over to.
#include "debugger/debugger.h"

#include "core/device.h"

namespace {

DebugMessageHeader header_decode(const u8* bytes) {
    return {load_be32(bytes), load_be32(bytes + 4), load_be32(bytes + 8), load_be32(bytes + 12)};
}

void header_encode(const DebugMessageHeader& header, u8* bytes) {
    store_be32(bytes, header.magic);
    store_be32(bytes + 4, header.tag);
    store_be32(bytes + 8, header.length);
    store_be32(bytes + 12, header.command);
}

}  // namespace

void debug_exchange(Device* device, int fd) {
    u8 request[kDebugMessageLimit];
    if (!debug_recv_exact(fd, request, kDebugHeaderSize)) return;  // no whole request: nothing to answer
    const DebugMessageHeader asked = header_decode(request);

    u8 reply[kDebugRegistersReplySize] = {};
    DebugMessageHeader answer{kDebugMagic, asked.tag, kDebugHeaderSize, DebugCommand::NONE};
    if (asked.magic == kDebugMagic && asked.length <= kDebugMessageLimit) {
        // A length of 16 or less carries no payload; above 16 the payload fits the buffer, as the length
        // is at most 576. Its bytes are not used; a payload cut short still gets the reply.
        if (asked.length > kDebugHeaderSize)
            debug_recv_exact(fd, request + kDebugHeaderSize, asked.length - kDebugHeaderSize);
        switch (asked.command) {
            case DebugCommand::PING:
                answer.length = kDebugPingReplySize;
                answer.command = DebugCommand::PING;
                break;  // its word is the 0 already there
            case DebugCommand::READ_REGISTERS: {
                answer.length = kDebugRegistersReplySize;
                answer.command = DebugCommand::READ_REGISTERS;
                const Vr4300Device& vr = device->vr4300;
                u8* out = reply + kDebugHeaderSize;
                for (u32 r = 0; r < 32; ++r, out += 8) store_be64(out, vr.regs[r]);
                store_be64(out, vr.writeback.common.pc);
                break;
            }
            default: break;  // unknown: the bare header with command 0
        }
    }
    header_encode(answer, reply);
    debug_send_all(fd, reply, answer.length);  // a failed send does not keep the machine from starting
}

int debug_serve_then_run(Device* device) {
    return debug_serve_then_run_with<DebugComponents>(device, device->debugger_socket);
}
