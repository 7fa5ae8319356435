/*
 * Launches a throwaway X server as a child process and talks to it as a separate client, so a test
 * can inspect and close a window it does not draw itself. The server object must start
 * successfully before its display string is of use, and that string is then passed to each free
 * function. The X helpers share no connection: each opens its own, does its work and closes it on
 * return. When the display cannot be opened they report it by an empty result or false.
 */
#include "window_xvfb.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

extern char** environ;

namespace {

// Walks the colon-separated list by hand; empty entries are skipped, so "/a::/b" tries /a and /b
// and not the current directory.
bool on_path(const char* program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t end = dirs.find(':', start);
        const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return false;
}

// Requests to a server that has gone away must not end the test process.
int ignore_error(Display*, XErrorEvent*) { return 0; }

// Ties a display connection to a scope, so the early returns in the helpers below cannot leak it.
// The display is null when opening failed, and callers check that before use. The error handler is
// process-wide in Xlib and stays installed after the connection closes.
struct Connection {
    explicit Connection(const std::string& name) : display(XOpenDisplay(name.c_str())) {
        XSetErrorHandler(ignore_error);
    }
    ~Connection() {
        if (display) XCloseDisplay(display);
    }
    Display* display;
};

}  // namespace

XvfbServer::~XvfbServer() {
    // The check matters because kill with -1 would signal every process the user may signal.
    // Waiting afterwards reaps the child, so no zombie is left.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

void XvfbServer::kill_now() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    // Clearing the pid keeps the destructor from signalling a number the system may have given to
    // another process.
    pid_ = -1;
}

bool XvfbServer::start(std::string* why) {
    if (!on_path("Xvfb")) {
        *why = "Xvfb is not installed (tools/setup installs it)";
        return false;
    }
    int ready[2];
    if (pipe(ready) != 0) {
        *why = "no pipe";
        return false;
    }
    // Xvfb picks a free display number and writes it to descriptor 3 once it accepts connections.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Without -noreset the server resets whenever its last client leaves, and a program connecting in
    // that moment is refused.
    char a0[] = "Xvfb", a1[] = "-displayfd", a2[] = "3", a3[] = "-screen", a4[] = "0", a5[] = "1024x768x24",
         a6[] = "-nolisten", a7[] = "tcp", a8[] = "-noreset";
    char* argv[] = {a0, a1, a2, a3, a4, a5, a6, a7, a8, nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its own write end: only then does read return 0 when the server exits
    // early, instead of poll waiting out its timeout.
    close(ready[1]);
    if (spawned != 0) {
        close(ready[0]);
        *why = "Xvfb could not be started";
        return false;
    }
    // Stored before the wait below, so that a server which never reports ready is still ended by
    // the destructor.
    pid_ = pid;
    std::string number;
    pollfd fd{ready[0], POLLIN, 0};
    // The number may arrive in pieces, so reading goes on until the newline that ends it. The 10
    // seconds apply to each wait, not to the whole loop.
    while (number.find('\n') == std::string::npos && poll(&fd, 1, 10000) > 0) {
        char c[16];
        const ssize_t n = read(ready[0], c, sizeof c);
        if (n <= 0) break;
        number.append(c, static_cast<size_t>(n));
    }
    close(ready[0]);
    if (number.find('\n') == std::string::npos) {
        *why = "Xvfb did not come up";
        return false;
    }
    char name[32];
    // atoi stops at the newline, so "99\n" gives ":99".
    std::snprintf(name, sizeof name, ":%d", std::atoi(number.c_str()));
    display_ = name;
    return true;
}

bool title_shows_rate(const std::string& title) {
    static const char* const kLevels[] = {"SSE2", "SSSE3", "SSE4.1", "AVX"};
    for (const char* level : kLevels) {
        const std::string head = std::string("ORVEX [x86_64/") + level + "] - ";
        const std::string tail = " VI/s";
        // The length check comes first and keeps the later offsets in range; 3 is the shortest
        // rate, such as "0.1".
        if (title.size() < head.size() + 3 + tail.size() || title.compare(0, head.size(), head) != 0 ||
            title.compare(title.size() - tail.size(), tail.size(), tail) != 0)
            continue;
        const std::string rate = title.substr(head.size(), title.size() - head.size() - tail.size());
        const size_t point = rate.find('.');
        // Exactly one digit must follow the point: "60.0" has it at index 2 with length 4, while
        // "60.00" has length 5 and fails. Returning here is enough, since the closing bracket in
        // the head lets a title match one level at most.
        if (point == std::string::npos || point == 0 || point + 2 != rate.size()) return false;
        for (size_t i = 0; i < rate.size(); ++i)
            if (i != point && (rate[i] < '0' || rate[i] > '9')) return false;
        return true;
    }
    return false;
}

int run_command(const std::string& display, const std::string& command, std::string* output) {
    // The assignment prefix reaches only the first simple command of the line; one after a
    // semicolon would not see it.
    const std::string line = "DISPLAY=" + display + " " + command;
    FILE* pipe = popen(line.c_str(), "r");
    if (!pipe) return -1;
    char chunk[256];
    size_t n;
    // Output is drained even when the caller does not want it, so the command can run to its end
    // without blocking on a full pipe.
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0)
        if (output) output->append(chunk, n);
    const int status = pclose(pipe);
    // A command ended by a signal has no exit status and gives -1, as a failed popen does.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<XWindowInfo> x_find_windows(const std::string& display, const std::string& prefix) {
    std::vector<XWindowInfo> found;
    Connection c(display);
    if (!c.display) return found;
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    // Only direct children of the root window are listed; a window nested inside another is not
    // found.
    if (!XQueryTree(c.display, DefaultRootWindow(c.display), &root, &parent, &children, &count)) return found;
    for (unsigned int i = 0; i < count; ++i) {
        char* name = nullptr;
        // Windows without a name are passed over, as is one destroyed since the query: the ignored
        // error makes the call return 0.
        if (!XFetchName(c.display, children[i], &name) || !name) continue;
        const std::string title = name;
        XFree(name);
        if (title.compare(0, prefix.size(), prefix) != 0) continue;
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(c.display, children[i], &attributes)) continue;
        found.push_back({children[i], title, static_cast<u32>(attributes.width), static_cast<u32>(attributes.height),
                         attributes.map_state == IsViewable});
    }
    if (children) XFree(children);
    return found;
}

bool x_send_delete_window(const std::string& display, u64 window) {
    Connection c(display);
    if (!c.display) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(c.display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(c.display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window. The result says that the request could be encoded, not that the window exists.
    const Status sent = XSendEvent(c.display, window, False, NoEventMask, &event);
    // Waits until the server has processed the request, so any error for a dead window arrives
    // while the connection is still open.
    XSync(c.display, False);
    return sent != 0;
}

std::vector<u32> x_capture_window(const std::string& display, u64 window, u32* width, u32* height) {
    std::vector<u32> pixels;
    Connection c(display);
    if (!c.display) return pixels;
    XWindowAttributes attributes;
    // The current size is asked for first because the image request must stay within the window.
    // The outputs are written only once the image has been read.
    if (!XGetWindowAttributes(c.display, window, &attributes)) return pixels;
    XImage* image = XGetImage(c.display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!image) return pixels;
    *width = static_cast<u32>(attributes.width);
    *height = static_cast<u32>(attributes.height);
    pixels.reserve(size_t{*width} * *height);
    for (u32 y = 0; y < *height; ++y)
        for (u32 x = 0; x < *width; ++x) {
            const unsigned long p = XGetPixel(image, static_cast<int>(x), static_cast<int>(y));
            // The mask selects the channel and its trailing zero count moves it down to bit 0:
            // with mask 0xFF0000 the shift is 16, and pixel 0xFF0000 gives 0xFF. Repacking then
            // makes the result independent of the channel order in the image.
            const u32 r = static_cast<u32>((p & image->red_mask) >> __builtin_ctzl(image->red_mask));
            const u32 g = static_cast<u32>((p & image->green_mask) >> __builtin_ctzl(image->green_mask));
            const u32 b = static_cast<u32>((p & image->blue_mask) >> __builtin_ctzl(image->blue_mask));
            pixels.push_back((r << 16) | (g << 8) | b);
        }
    XDestroyImage(image);
    return pixels;
}
