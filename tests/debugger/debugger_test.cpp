// The remote debugger's one exchange, over connections of the test's own (a loopback TCP connection, or
// a socket pair where the peer's going away must show), and the run loop that follows it. Expected
// replies are written out as the protocol's big-endian words.
#include "debugger/debugger.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "support/debug_client.h"
#include "support/machine.h"
#include "support/null_host.h"
#include "support/run_recorder.h"
#include "support/vr4300_harness.h"

namespace {

constexpr u32 kMagic = 0x5A3C9E17;

// A receive on the emulator's end that waits this long gives up, so an exchange waiting for bytes that
// never come ends the test with a failure instead of hanging it.
constexpr int kReceiveGuardSeconds = 20;

void guard_receives(int fd) {
    const timeval limit{kReceiveGuardSeconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
}

// Runs the exchange on the emulator's end; the seconds it took.
double timed_exchange(Device* d, int fd) {
    guard_receives(fd);
    const auto start = std::chrono::steady_clock::now();
    debug_exchange(d, fd);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::vector<u8> concat(std::vector<u8> a, const std::vector<u8>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// `count` bytes of a recognisable pattern, standing for a payload and for the bytes after a request.
std::vector<u8> filler(size_t count) {
    std::vector<u8> bytes(count);
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<u8>(0xA0 + i);
    return bytes;
}

}  // namespace

TEST(DebugExchange, RequestsLengthsAndTheirReplies) {
    struct Case {
        const char* what;
        std::vector<u32> header;  // the request's header
        u32 after_header;         // bytes sent after the header: the payload, then what follows the request
        u32 consumed;             // of those, what the exchange reads
        std::vector<u32> reply;
    };
    // clang-format off
    const Case cases[] = {
        {"ping", {kMagic, 1, 0x10, 1}, 0, 0, {kMagic, 1, 0x14, 1, 0}},
        {"ping, then the next bytes", {kMagic, 0xCAFE, 0x10, 1}, 7, 0, {kMagic, 0xCAFE, 0x14, 1, 0}},
        {"another command", {kMagic, 7, 0x14, 7}, 4 + 6, 4, {kMagic, 7, 0x10, 0}},
        {"command 0", {kMagic, 3, 0x18, 0}, 8, 8, {kMagic, 3, 0x10, 0}},
        {"bad magic", {0x12345678, 9, 0x10, 1}, 12, 0, {kMagic, 9, 0x10, 0}},
        {"600, header only", {kMagic, 0x600, 600, 1}, 0, 0, {kMagic, 0x600, 0x10, 0}},
        {"600, part of its payload", {kMagic, 0x601, 600, 2}, 100, 0, {kMagic, 0x601, 0x10, 0}},
        {"577", {kMagic, 0x577, 577, 1}, 561, 0, {kMagic, 0x577, 0x10, 0}},
        {"576, the longest", {kMagic, 0x576, 576, 1}, 560 + 3, 560, {kMagic, 0x576, 0x14, 1, 0}},
        {"length 0", {kMagic, 0, 0, 1}, 5, 0, {kMagic, 0, 0x14, 1, 0}},
        {"length 8", {kMagic, 8, 8, 1}, 5, 0, {kMagic, 8, 0x14, 1, 0}},
        {"length 17", {kMagic, 17, 17, 7}, 1 + 2, 1, {kMagic, 17, 0x10, 0}},
        {"length 0xFFFFFFFF", {kMagic, 0xFFFF, 0xFFFFFFFF, 2}, 40, 0, {kMagic, 0xFFFF, 0x10, 0}},
    };
    // clang-format on
    DevicePtr device = make_device();
    for (const Case& c : cases) {
        LoopbackConnection link = loopback_connection();
        const int sent = static_cast<int>(16 + c.after_header);
        ASSERT_TRUE(send_bytes(link.client.get(), concat(be_words(c.header), filler(c.after_header)))) << c.what;
        ASSERT_TRUE(wait_pending(link.emulator.get(), sent)) << c.what;

        const double seconds = timed_exchange(device.get(), link.emulator.get());
        EXPECT_LT(seconds, kReceiveGuardSeconds / 2) << c.what << ": the exchange waited for bytes never sent";
        EXPECT_EQ(pending_bytes(link.emulator.get()), static_cast<int>(c.after_header - c.consumed)) << c.what;
        link.emulator.close();
        EXPECT_EQ(hex_words(receive_to_end(link.client.get())), hex_words(be_words(c.reply))) << c.what;
    }
}

TEST(DebugExchange, RegisterReadShowsTheRegisterFileAndTheWriteBackPc) {
    DevicePtr fresh = make_device();
    DevicePtr filled = make_device();
    for (u64 k = 1; k < 32; ++k) filled->vr4300.regs[k] = k * 0x0101010101010101ull;
    filled->vr4300.writeback.common.pc = 0xFFFFFFFFA4000040ull;
    filled->vr4300.fetch.common.pc = 0xFFFFFFFFA4000048ull;  // not the pc the reply carries

    std::vector<u8> registers;
    for (u8 k = 0; k < 32; ++k) registers.insert(registers.end(), 8, k);
    const std::vector<u8> pc = {0xFF, 0xFF, 0xFF, 0xFF, 0xA4, 0x00, 0x00, 0x40};
    const std::vector<u8> head = be_words({kMagic, 0xBEEF, 0x118, 2});
    const struct {
        Device* device;
        std::vector<u8> reply;
    } cases[] = {
        {fresh.get(), concat(head, std::vector<u8>(264, 0))},  // right after construction: all zero
        {filled.get(), concat(concat(head, registers), pc)},
    };
    for (const auto& c : cases) {
        LoopbackConnection link = loopback_connection();
        ASSERT_TRUE(send_bytes(link.client.get(), be_words({kMagic, 0xBEEF, 0x10, 2})));
        timed_exchange(c.device, link.emulator.get());
        link.emulator.close();
        const std::vector<u8> reply = receive_to_end(link.client.get());
        ASSERT_EQ(reply.size(), 280u);
        EXPECT_EQ(hex_words(reply), hex_words(c.reply));
    }
}

TEST(DebugExchange, TheTransportGivesWholeMessagesOrNone) {
    DevicePtr device = make_device();
    const std::vector<u8> ping = be_words({kMagic, 0x77, 0x10, 1});
    const std::vector<u8> ping_reply = be_words({kMagic, 0x77, 0x14, 1, 0});

    // A header that arrives one byte at a time.
    {
        LoopbackConnection link = loopback_connection();
        std::thread sender([&] {
            for (u8 byte : ping) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                send_bytes(link.client.get(), {byte});
            }
        });
        timed_exchange(device.get(), link.emulator.get());
        sender.join();
        link.emulator.close();
        EXPECT_EQ(hex_words(receive_to_end(link.client.get())), hex_words(ping_reply)) << "byte by byte";
    }

    // A peer that stops sending: after 10 bytes of the header nothing is answered; after the header and
    // part of a payload the reply still goes out.
    const struct {
        const char* what;
        std::vector<u8> sent;
        std::vector<u8> reply;
    } cut_short[] = {
        {"10 header bytes", std::vector<u8>(ping.begin(), ping.begin() + 10), {}},
        {"a payload of 84 cut at 20", concat(be_words({kMagic, 0x77, 100, 1}), filler(20)), ping_reply},
        {"nothing", {}, {}},
    };
    for (const auto& c : cut_short) {
        LoopbackConnection link = loopback_connection();
        ASSERT_TRUE(send_bytes(link.client.get(), c.sent)) << c.what;
        shutdown(link.client.get(), SHUT_WR);
        const double seconds = timed_exchange(device.get(), link.emulator.get());
        EXPECT_LT(seconds, kReceiveGuardSeconds / 2) << c.what << ": the end of the stream was not seen";
        link.emulator.close();
        EXPECT_EQ(hex_words(receive_to_end(link.client.get())), hex_words(c.reply)) << c.what;
    }
}

TEST(DebugExchange, APeerGoneBeforeTheReplyCannotKillTheProcess) {
    // SIGPIPE's default action ends the process, so the test fails outright if a send raises it.
    struct sigaction before {};
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &dfl, &before);

    DevicePtr device = make_device();
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    SocketFd emulator(pair[0]), peer(pair[1]);
    ASSERT_TRUE(send_bytes(peer.get(), be_words({kMagic, 2, 0x10, 2})));
    peer.close();
    debug_exchange(device.get(), emulator.get());  // the request is read whole; the reply finds no one

    const u8 word[4] = {};
    errno = 0;
    EXPECT_FALSE(debug_send_all(emulator.get(), word, sizeof word));
    EXPECT_EQ(errno, EPIPE);
    sigaction(SIGPIPE, &before, nullptr);
}

TEST(DebugRunLoop, TheExchangeComesFirstThenTheSingleThreadSchedule) {
    // The processor's cycles change r1, so the reply shows the registers as they were before any cycle.
    struct Touching : RunRecorder {
        static void vr4300_cycle(Device* d) {
            RunRecorder::vr4300_cycle(d);
            d->vr4300.regs[1] += 1;
        }
    };
    const struct {
        const char* what;
        std::vector<u8> sent;
        size_t reply_bytes;
    } cases[] = {
        {"a register read", be_words({kMagic, 5, 0x10, 2}), 280},
        {"a header cut short", be_words({kMagic, 5}), 0},
    };
    for (const auto& c : cases) {
        DevicePtr device = make_device();
        device->rsp.regs[kRspRegSp + SpReg::STATUS] = 0;  // running
        device->vr4300.regs[1] = 0x1111;
        LoopbackConnection link = loopback_connection();
        ASSERT_TRUE(send_bytes(link.client.get(), c.sent));
        shutdown(link.client.get(), SHUT_WR);
        guard_receives(link.emulator.get());

        RunRecorder::start(4);
        EXPECT_EQ(debug_serve_then_run_with<Touching>(device.get(), link.emulator.get()), 1) << c.what;
        EXPECT_EQ(RunRecorder::log, "VSAPIVSAPIVVSAPIVSAPI") << c.what;
        EXPECT_EQ(device->vr4300.regs[1], 0x1111u + 5) << c.what;  // the five V of the log
        link.emulator.close();
        const std::vector<u8> reply = receive_to_end(link.client.get());
        ASSERT_EQ(reply.size(), c.reply_bytes) << c.what;
        if (!reply.empty()) {
            EXPECT_EQ(hex_words({reply.begin() + 24, reply.begin() + 32}), "00000000 00001111");  // r1
        }
    }
}

TEST(DebugRunLoop, MicrocodeRunsAsInTheSingleThreadLoopAfterTheExchange) {
    // Both runs end at the same field: the quit flag is already set, so the first field event leaves.
    HostWindow debug_window, plain_window;
    debug_window.quit = plain_window.quit = true;
    Vr4300Harness debugged = Vr4300Harness::rdram("rsp/programs/start_microcode", windowed_config(&debug_window));
    Vr4300Harness plain = Vr4300Harness::rdram("rsp/programs/start_microcode", windowed_config(&plain_window));
    LoopbackConnection link = loopback_connection();
    ASSERT_TRUE(send_bytes(link.client.get(), be_words({kMagic, 1, 0x10, 1})));
    guard_receives(link.emulator.get());
    debugged.device()->debugger_socket = link.emulator.get();

    HostFpState host;
    machine_fp_state_save(&host);
    machine_fp_set_emulation_mode();
    EXPECT_EQ(debug_serve_then_run(debugged.device()), 1);
    EXPECT_EQ(machine_run_single_thread(plain.device()), 1);
    machine_fp_state_restore(&host);

    EXPECT_EQ(hex_words(receive_bytes(link.client.get(), 20)), hex_words(be_words({kMagic, 1, 0x14, 1, 0})));
    ASSERT_TRUE(debugged.idle()) << debugged.dump();
    EXPECT_EQ(static_cast<u32>(debugged.reg(16)), 0x13355779u) << debugged.dump();  // s0
    EXPECT_EQ(static_cast<u32>(debugged.reg(17)), 0x12345678u);                     // s1
    EXPECT_EQ(static_cast<u32>(debugged.reg(18)), 0x43u);                           // s2
    EXPECT_EQ(debugged.cp0(Cp0::Count), plain.cp0(Cp0::Count));
    for (u32 r = 0; r < 32; ++r) EXPECT_EQ(debugged.reg(r), plain.reg(r)) << "r" << r;
    EXPECT_EQ(debugged.device()->vi.field_countdown, plain.device()->vi.field_countdown);
}
