// The remote debugger: one request and its reply on a connected stream socket before the machine runs,
// then the run loop.
//
// A request and a reply begin with the same 16-byte header of four big-endian words: the magic, a tag
// that the reply returns unchanged, the length of the whole message with its header, and the command.
// A request may carry up to 560 payload bytes after its header; they are read and ignored.
//
//   request                                  reply
//   command 1 (ping)                         20 bytes: the header, then one word 0
//   command 2 (read the registers)           280 bytes: the header, then the 32 general registers, r0
//                                            first, and the pc of the instruction in write-back, each a
//                                            big-endian doubleword
//   any other command                        16 bytes: the header with command 0
//   bad magic, or a length above 576         16 bytes: the header with command 0, no payload read
//
// The peer is not trusted. The header is read whole or not at all (no reply then); a payload is read
// only when the length counts one, so no length can ask for more than the buffer holds; a send never
// raises SIGPIPE; and whatever the peer does, the machine starts once the exchange is over.
#pragma once

#include <cstddef>

#include "core/run_loop.h"
#include "core/types.h"

// A message header with its words in host order.
struct DebugMessageHeader {
    u32 magic;
    u32 tag;
    u32 length;
    u32 command;
};

constexpr u32 kDebugMagic = 0x5A3C9E17;
constexpr u32 kDebugHeaderSize = 16;
constexpr u32 kDebugMessageLimit = 576;  // the longest request, header included

namespace DebugCommand {
constexpr u32 NONE = 0;  // the reply to a rejected request or an unknown command
constexpr u32 PING = 1;
constexpr u32 READ_REGISTERS = 2;
}  // namespace DebugCommand

constexpr u32 kDebugPingReplySize = kDebugHeaderSize + 4;
constexpr u32 kDebugRegistersReplySize = kDebugHeaderSize + 33 * 8;

// The debug run loop's units of work: the machine's own, with the processor cycle called out of line.
struct DebugComponents : MachineComponents {
    static void vr4300_cycle(Device* d) { vr4300_advance_cycle(&d->vr4300); }
};

// debugger/transport.cpp
// Receives exactly `length` bytes, retrying interrupted calls. False when the stream ends or fails first.
bool debug_recv_exact(int fd, u8* buffer, size_t length);
// Sends all `length` bytes, retrying short and interrupted sends. A peer that has gone raises no
// SIGPIPE; the send just fails (false, errno EPIPE).
bool debug_send_all(int fd, const u8* buffer, size_t length);

// debugger/debugger.cpp
// Serves the one request on `fd`, reading the registers as they are now.
void debug_exchange(Device* device, int fd);
// The exchange on `debugger_socket`, then the run loop until the quit; returns 1 then.
int debug_serve_then_run(Device* device);

// The exchange on `fd`, then the single-thread schedule over the units of work `C`.
template <class C>
int debug_serve_then_run_with(Device* device, int fd) {
    debug_exchange(device, fd);
    return machine_run_single_thread_with<C>(device);
}
