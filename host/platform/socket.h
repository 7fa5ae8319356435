// Our platform layer over BSD sockets: the remote debugger's listener, on the loopback interface only,
// for the one connection a run serves.
//
// How to use it:
//   u16 bound = 0;
//   int listener = platform_listen_loopback(port, &bound);  // -1 on failure; port 0 takes a free one
//   int peer = platform_accept_one(listener);                // closes the listener; -1 on failure
//   ...
//   platform_socket_shutdown(peer);  // a receive blocked on it, on any thread, returns
//
// Every descriptor made here is close-on-exec and numbered 3 or above, never one of the standard
// streams, even when the process was started with those closed.
#pragma once

#include "core/types.h"

// host/platform/socket.cpp
// A TCP socket listening on 127.0.0.1:`port` with a backlog of 1; `*bound_port` gets the port it
// listens on. -1 when the socket cannot be made, bound or set listening.
int platform_listen_loopback(u16 port, u16* bound_port);
// Waits for one connection on `listener`, then closes the listener: the connected socket, or -1.
int platform_accept_one(int listener);
// Ends both directions of a connected socket. The descriptor stays open: no other file can take its
// number while a thread may still be using it.
void platform_socket_shutdown(int socket);
