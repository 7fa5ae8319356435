// The platform layer's debugger listener: loopback only, one connection, descriptors clear of the
// standard streams, and a shutdown that wakes a receive blocked on another thread.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "host/platform/socket.h"
#include "support/debug_client.h"

namespace {

bool descriptor_open(int fd) { return fcntl(fd, F_GETFD) != -1; }

}  // namespace

TEST(PlatformSocket, ListensOnTheLoopbackAndServesOneConnection) {
    u16 port = 0;
    const int listener = platform_listen_loopback(0, &port);
    ASSERT_GE(listener, 3);
    ASSERT_NE(port, 0);
    EXPECT_NE(fcntl(listener, F_GETFD) & FD_CLOEXEC, 0);
    sockaddr_in address{};
    socklen_t size = sizeof address;
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
    EXPECT_EQ(ntohl(address.sin_addr.s_addr), INADDR_LOOPBACK);
    EXPECT_EQ(ntohs(address.sin_port), port);

    SocketFd client = loopback_connect(port);
    ASSERT_TRUE(client.valid());
    const int peer = platform_accept_one(listener);
    ASSERT_GE(peer, 3);
    EXPECT_NE(fcntl(peer, F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_FALSE(loopback_connect(port).valid()) << "the listener is closed after its one connection";
    EXPECT_EQ(errno, ECONNREFUSED);

    // A receive blocked on the connection returns once the connection is shut down; the descriptor stays.
    ssize_t received = 1;
    std::thread reader([&] {
        char byte;
        received = recv(peer, &byte, 1, 0);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    platform_socket_shutdown(peer);
    reader.join();
    EXPECT_EQ(received, 0);
    EXPECT_TRUE(descriptor_open(peer));
    close(peer);
}

TEST(PlatformSocket, APortInUseIsRefused) {
    u16 held_port = 0;
    SocketFd held = loopback_listen(&held_port);
    ASSERT_TRUE(held.valid());
    u16 bound = 1;
    EXPECT_EQ(platform_listen_loopback(held_port, &bound), -1);
    EXPECT_EQ(bound, 1) << "left alone on failure";
}

TEST(PlatformSocket, SocketsNeverTakeAStandardStreamsNumber) {
    // With standard input closed, the lowest free number is 0: neither socket may take it. The client's
    // socket is made first, so it cannot take 0 either.
    SocketFd client(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_TRUE(client.valid());
    const int saved_stdin = fcntl(0, F_DUPFD_CLOEXEC, 3);
    ASSERT_GE(saved_stdin, 3);
    close(0);
    u16 port = 0;
    const int listener = platform_listen_loopback(0, &port);
    const bool zero_free_while_listening = !descriptor_open(0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = connect(client.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    const int peer = listener >= 0 && connected ? platform_accept_one(listener) : -1;
    const bool zero_free_once_accepted = !descriptor_open(0);
    dup2(saved_stdin, 0);
    close(saved_stdin);

    EXPECT_GE(listener, 3);
    EXPECT_TRUE(connected);
    EXPECT_GE(peer, 3);
    EXPECT_TRUE(zero_free_while_listening);
    EXPECT_TRUE(zero_free_once_accepted);
    if (peer >= 0) close(peer);
}
