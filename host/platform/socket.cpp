#include "host/platform/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace {

// A descriptor that took one of the standard streams' numbers (the process was started with them
// closed) moves to 3 or above: 0 would read as "no debugger", and 1 or 2 would receive the program's
// messages. -1 stays -1.
int above_standard_streams(int fd) {
    if (fd < 0 || fd > 2) return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    close(fd);
    return moved;
}

}  // namespace

int platform_listen_loopback(u16 port, u16* bound_port) {
    const int listener = above_standard_streams(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (listener < 0) return -1;
    // A port left in TIME_WAIT by the previous run can be listened on again at once.
    const int on = 1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        close(listener);
        return -1;
    }
    *bound_port = ntohs(address.sin_port);
    return listener;
}

int platform_accept_one(int listener) {
    int peer;
    do {
        peer = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        // A connection that was reset before it was taken, or a signal, is no reason to give up.
    } while (peer < 0 && (errno == EINTR || errno == ECONNABORTED || errno == EPROTO));
    close(listener);
    return above_standard_streams(peer);
}

void platform_socket_shutdown(int socket) { shutdown(socket, SHUT_RDWR); }
