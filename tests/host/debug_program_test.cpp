// The program with -debug, run headless on the open boot ROM and the demo cartridge as a user runs it:
// where it listens, the one exchange before the first cycle, and the machine running on after it.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/debug_client.h"
#include "support/files.h"
#include "support/process.h"

namespace {

constexpr u32 kMagic = 0x5A3C9E17;

// The release build starts the demo within a second; the budget leaves room for the sanitizer build on
// a loaded machine.
constexpr u32 kStartMs = 60000;
// 60 fields at the slowest the sanitizer build runs them on a loaded machine.
constexpr u32 kRateLineMs = 90000;

// Each run gets copies of its own: the program maps its ROM images for itself alone.
struct DemoImages {
    std::string boot_rom = private_copy(std::string(ORVEX_PROGRAM_DIR) + "/boot/bootrom.bin");
    std::string demo = private_copy(ORVEX_DEMO_CART);
    ~DemoImages() {
        std::remove(boot_rom.c_str());
        std::remove(demo.c_str());
    }
    std::vector<std::string> command(const std::vector<std::string>& options) const {
        std::vector<std::string> args = {orvex_program()};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(boot_rom);
        args.push_back(demo);
        return args;
    }
};

size_t rate_lines(const std::string& output) {
    std::istringstream lines(output);
    size_t count = 0;
    for (std::string line; std::getline(lines, line);) count += line.rfind("VI/s: ", 0) == 0;
    return count;
}

u16 wait_for_listener(ChildProcess& run) {
    u16 port = 0;
    wait_until([&] { return (port = waiting_port(run.output())) != 0 || run.wait(0); }, kStartMs);
    return port;
}

bool wait_for_rate_lines(ChildProcess& run, size_t count) {
    return wait_until([&] { return rate_lines(run.output()) >= count || run.wait(0); }, kRateLineMs) &&
           rate_lines(run.output()) >= count;
}

// The local addresses ("0100007F:FC86") of the TCP sockets listening on `port`, from /proc/net/tcp. The
// kernel writes the table while other processes open and close sockets, so one read can list a socket
// twice: each socket, known by its inode, counts once.
std::vector<std::string> listening_addresses(u16 port) {
    char hex_port[8];
    std::snprintf(hex_port, sizeof hex_port, ":%04X", port);
    std::ifstream table("/proc/net/tcp");
    std::vector<std::string> found;
    std::set<std::string> inodes;
    std::string line;
    std::getline(table, line);  // the heading
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
        if (state == "0A" && local.size() > 5 && local.substr(local.size() - 5) == hex_port &&
            inodes.insert(inode).second)
            found.push_back(local);
    }
    return found;
}

// The descriptor numbers of the process's sockets.
std::vector<int> socket_descriptors(int pid) {
    std::vector<int> sockets;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        std::error_code unreadable;
        const std::string target = std::filesystem::read_symlink(entry.path(), unreadable).string();
        if (target.rfind("socket:", 0) == 0) sockets.push_back(std::stoi(entry.path().filename().string()));
    }
    return sockets;
}

}  // namespace

TEST(DebugProgram, OneExchangeOnTheLoopbackBeforeTheFirstCycleThenTheMachineRuns) {
    DemoImages images;
    ChildProcess run;
    ASSERT_TRUE(run.start(images.command({"-debug", ":0", "-headless"})));
    const u16 port = wait_for_listener(run);
    ASSERT_NE(port, 0) << run.output() << run.errors();

    char hex_port[8];
    std::snprintf(hex_port, sizeof hex_port, "%04X", port);
    EXPECT_EQ(listening_addresses(port), std::vector<std::string>{std::string("0100007F:") + hex_port});
    EXPECT_EQ(socket_descriptors(run.pid()).size(), 1u);

    // Nothing runs while it waits: no field goes by in a second.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(rate_lines(run.output()), 0u) << run.output();

    {
        SocketFd client = loopback_connect(port);
        ASSERT_TRUE(client.valid()) << std::strerror(errno);
        ASSERT_TRUE(send_bytes(client.get(), be_words({kMagic, 0x1234, 0x10, 2})));
        const std::vector<u8> reply = receive_bytes(client.get(), 280);
        std::vector<u8> expected = be_words({kMagic, 0x1234, 0x118, 2});
        expected.resize(280, 0);  // right after construction every register and the pc are 0
        EXPECT_EQ(hex_words(reply), hex_words(expected));

        // The listener served its one connection and is gone.
        SocketFd second = loopback_connect(port);
        EXPECT_FALSE(second.valid());
        EXPECT_EQ(errno, ECONNREFUSED);
        EXPECT_TRUE(listening_addresses(port).empty());
        EXPECT_EQ(socket_descriptors(run.pid()).size(), 1u);  // the connection, kept to the end
    }

    // With the debugger gone the machine runs on.
    EXPECT_TRUE(wait_for_rate_lines(run, 2)) << run.output() << run.errors();
    EXPECT_EQ(run.exit_code(), -1) << "the run ended by itself: " << run.output() << run.errors();
    EXPECT_EQ(run.output().find("Failed"), std::string::npos) << run.output();
}

TEST(DebugProgram, ADebuggerThatConnectsAndGoesAtOnceStillLetsTheMachineRun) {
    DemoImages images;
    ChildProcess run;
    ASSERT_TRUE(run.start(images.command({"-headless", "-debug", "localhost:0"})));
    const u16 port = wait_for_listener(run);
    ASSERT_NE(port, 0) << run.output() << run.errors();
    ASSERT_TRUE(loopback_connect(port).valid());  // closed again at once
    EXPECT_TRUE(wait_for_rate_lines(run, 1)) << run.output() << run.errors();
}

TEST(DebugProgram, AnEndpointOffTheLocalHostOrAPortInUseEndsTheStart) {
    u16 held_port = 0;
    SocketFd held = loopback_listen(&held_port);
    ASSERT_TRUE(held.valid());
    const std::string held_endpoint = "127.0.0.1:" + std::to_string(held_port);
    struct Case {
        std::string endpoint;
        std::string last_line;
        bool images_mapped;  // the endpoint is checked before any image is mapped
    };
    const Case cases[] = {
        {"0.0.0.0:0", "The debugger listens only on the local host: 0.0.0.0:0.\n", false},
        {":65536", "The debugger's port must be a number from 0 to 65535: :65536.\n", false},
        {held_endpoint, "Failed to listen for a debugger on " + held_endpoint + ".\n", true},
    };
    DemoImages images;
    for (const Case& c : cases) {
        ChildProcess run;
        ASSERT_TRUE(run.start(images.command({"-headless", "-debug", c.endpoint})));
        ASSERT_TRUE(run.wait(kStartMs)) << c.endpoint;
        const std::string output = run.output();
        EXPECT_EQ(run.exit_code(), 1) << c.endpoint << ": " << output;
        ASSERT_GE(output.size(), c.last_line.size()) << output;
        EXPECT_EQ(output.substr(output.size() - c.last_line.size()), c.last_line) << output;
        EXPECT_EQ(output.find("PIFROM") != std::string::npos, c.images_mapped) << output;
        EXPECT_EQ(output.find("Waiting"), std::string::npos) << output;
    }
}

TEST(DebugProgram, WithoutDebugNoSocketIsOpened) {
    DemoImages images;
    ChildProcess run;
    ASSERT_TRUE(run.start(images.command({"-headless"})));
    ASSERT_TRUE(wait_for_rate_lines(run, 1)) << run.output() << run.errors();
    EXPECT_TRUE(socket_descriptors(run.pid()).empty());
}
