// Whole transfers on a stream socket: a receive or send may move fewer bytes than asked, or be cut short
// by a signal, so both loop until the whole buffer has gone or the connection gives out.
#include <sys/socket.h>

#include <cerrno>

#include "debugger/debugger.h"

bool debug_recv_exact(int fd, u8* buffer, size_t length) {
    size_t got = 0;
    while (got < length) {
        const ssize_t n = recv(fd, buffer + got, length - got, 0);
        if (n > 0) {
            got += static_cast<size_t>(n);
        } else if (n == 0 || errno != EINTR) {
            return false;  // the peer ended the stream, or it failed
        }
    }
    return true;
}

bool debug_send_all(int fd, const u8* buffer, size_t length) {
    size_t sent = 0;
    while (sent < length) {
        const ssize_t n = send(fd, buffer + sent, length - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
        } else if (n == 0 || errno != EINTR) {
            return false;
        }
    }
    return true;
}
