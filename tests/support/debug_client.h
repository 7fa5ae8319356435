// A small client of the remote debugger for the tests: loopback TCP connections the test makes itself,
// requests written as big-endian words, and replies read back with a generous time limit, so a busy
// machine slows the tests without failing them. No fixed port: a listener the test owns binds port 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/types.h"

constexpr u32 kDebugClientTimeoutMs = 20000;

// A socket descriptor closed when the object goes.
class SocketFd {
public:
    SocketFd() = default;
    explicit SocketFd(int fd) : fd_(fd) {}
    SocketFd(SocketFd&& other) noexcept : fd_(other.release()) {}
    SocketFd& operator=(SocketFd&& other) noexcept;
    SocketFd(const SocketFd&) = delete;
    SocketFd& operator=(const SocketFd&) = delete;
    ~SocketFd() { close(); }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release();
    void close();

private:
    int fd_ = -1;
};

// A listening socket on 127.0.0.1 at a free port, which `port` returns.
SocketFd loopback_listen(u16* port);
// A connection to 127.0.0.1:`port`; invalid when refused (errno tells why).
SocketFd loopback_connect(u16 port);

// Both ends of one loopback TCP connection: `emulator` as the program's accepted socket, `client` as
// the debugger's.
struct LoopbackConnection {
    SocketFd emulator;
    SocketFd client;
};
// Throws std::runtime_error when the connection cannot be made.
LoopbackConnection loopback_connection();

// The words as big-endian bytes.
std::vector<u8> be_words(const std::vector<u32>& words);
// Sends every byte; false on failure. Never raises SIGPIPE.
bool send_bytes(int fd, const std::vector<u8>& bytes);
// Reads until the peer ends the stream, an error, or `timeout_ms` pass; what arrived.
std::vector<u8> receive_to_end(int fd, u32 timeout_ms = kDebugClientTimeoutMs);
// Reads until `count` bytes have arrived, the stream ends, an error, or `timeout_ms` pass; what arrived.
std::vector<u8> receive_bytes(int fd, size_t count, u32 timeout_ms = kDebugClientTimeoutMs);
// Bytes waiting to be read on `fd` (FIONREAD); -1 on failure.
int pending_bytes(int fd);
// Waits until `count` bytes are waiting on `fd`; false after `timeout_ms`.
bool wait_pending(int fd, int count, u32 timeout_ms = kDebugClientTimeoutMs);

// The port of the program's "Waiting for a debugger on 127.0.0.1:<port>." line in `output`; 0 until
// the line is there whole.
u16 waiting_port(const std::string& output);

// Bytes as space-separated hex words of four bytes, for failure messages and comparisons.
std::string hex_words(const std::vector<u8>& bytes);
