#include "support/debug_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>

namespace {

sockaddr_in loopback_address(u16 port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Milliseconds left until `end`, at least 0.
int remaining_ms(std::chrono::steady_clock::time_point end) {
    // The cast drops fractions, so the last 0.9 ms already count as 0.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    // The floor of 0 matters to poll(), which takes a negative timeout as no limit at all.
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Timeout, end of stream and error all return what has arrived so far, so callers tell them from
// success by the size.
std::vector<u8> receive_until(int fd, size_t limit, u32 timeout_ms) {
    std::vector<u8> got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (got.size() < limit) {
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, remaining_ms(end));
        // A signal is no failure; the retry computes the time left anew and keeps the same
        // deadline.
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        u8 chunk[1024];
        // Bytes past the limit stay in the socket for the next call: a limit of 1030 asks for at
        // most 1024, then for the 6 left.
        const size_t want = std::min(sizeof chunk, limit - got.size());
        const ssize_t n = recv(fd, chunk, want, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got.insert(got.end(), chunk, chunk + n);
    }
    return got;
}

}  // namespace

SocketFd& SocketFd::operator=(SocketFd&& other) noexcept {
    if (this != &other) {
        // The descriptor held so far is closed before the new one is taken over; without the self
        // check, a self-move would close the socket it should keep.
        close();
        fd_ = other.release();
    }
    return *this;
}

// Hands ownership to the caller: with -1 left behind, the destructor closes nothing.
int SocketFd::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void SocketFd::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

SocketFd loopback_listen(u16* port) {
    SocketFd listener(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!listener.valid()) return listener;
    sockaddr_in address = loopback_address(0);
    socklen_t size = sizeof address;
    // Binding port 0 lets the kernel choose, so getsockname() has to follow bind() to learn the
    // number.
    if (bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener.get(), 4) != 0 ||
        getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        return SocketFd();
    }
    *port = ntohs(address.sin_port);
    return listener;
}

SocketFd loopback_connect(u16 port) {
    SocketFd connection(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!connection.valid()) return connection;
    const sockaddr_in address = loopback_address(port);
    while (connect(connection.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (errno != EINTR) {
            // Closing may overwrite errno, which callers read for the reason of the refusal.
            const int why = errno;
            connection.close();
            errno = why;
            break;
        }
    }
    return connection;
}

// One thread can do both sides because the kernel completes the handshake into the listen queue
// before accept4() is called. The listener closes on return; the accepted socket lives on without
// it.
LoopbackConnection loopback_connection() {
    u16 port = 0;
    SocketFd listener = loopback_listen(&port);
    if (!listener.valid()) throw std::runtime_error("cannot listen on the loopback interface");
    LoopbackConnection c;
    c.client = loopback_connect(port);
    if (!c.client.valid()) throw std::runtime_error("cannot connect on the loopback interface");
    c.emulator = SocketFd(accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!c.emulator.valid()) throw std::runtime_error("cannot accept on the loopback interface");
    return c;
}

std::vector<u8> be_words(const std::vector<u32>& words) {
    std::vector<u8> bytes;
    for (u32 w : words) {
        // The highest byte goes first: 0x3C08BFC0 becomes 3C 08 BF C0.
        for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<u8>(w >> shift));
    }
    return bytes;
}

bool send_bytes(int fd, const std::vector<u8>& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // send() may take only part of the data, so each round continues from what was sent.
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

std::vector<u8> receive_to_end(int fd, u32 timeout_ms) { return receive_until(fd, SIZE_MAX, timeout_ms); }

std::vector<u8> receive_bytes(int fd, size_t count, u32 timeout_ms) { return receive_until(fd, count, timeout_ms); }

int pending_bytes(int fd) {
    int count = 0;
    return ioctl(fd, FIONREAD, &count) == 0 ? count : -1;
}

bool wait_pending(int fd, int count, u32 timeout_ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    // A failed query gives -1, which is below any count from 0 up, so it is retried until the
    // deadline.
    while (pending_bytes(fd) < count) {
        if (remaining_ms(end) == 0) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

u16 waiting_port(const std::string& output) {
    const std::string start = "Waiting for a debugger on 127.0.0.1:";
    const size_t at = output.find(start);
    if (at == std::string::npos) return 0;
    u32 port = 0;
    size_t i = at + start.size();
    const size_t digits = i;
    // The bound on port ends the loop before u32 can overflow: 700001 stops at 70000 and is
    // rejected below.
    for (; i < output.size() && output[i] >= '0' && output[i] <= '9' && port <= 0xFFFF; ++i)
        port = port * 10 + static_cast<u32>(output[i] - '0');
    // The ".\n" proves that the number is complete; output cut off after "12" of 12345 gives 0,
    // not port 12.
    const bool whole = i > digits && output.compare(i, 2, ".\n") == 0 && port <= 0xFFFF;
    return whole ? static_cast<u16>(port) : 0;
}

std::string hex_words(const std::vector<u8>& bytes) {
    std::string text;
    char digits[3];
    for (size_t i = 0; i < bytes.size(); ++i) {
        // A space goes before every fifth, ninth and later byte, so five bytes read "3C08BFC0 25".
        if (i > 0 && i % 4 == 0) text += ' ';
        std::snprintf(digits, sizeof digits, "%02X", bytes[i]);
        text += digits;
    }
    return text;
}
