#include "host/platform/x11.h"

#include <GL/glx.h>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstring>

struct PlatformWindow {
    Display* display;
    Window window;
    Colormap colormap;
    GLXContext context;
    Atom wm_protocols;
    Atom wm_delete_window;
    Atom net_wm_name;
    Atom utf8_string;
    int wake_fd;  // eventfd: its counter adds up the wake-ups until the loop reads it
    u32 width;
    u32 height;
    bool lost;  // the connection to the display is gone: no further X or GLX call is made
};

namespace {

// X reports protocol errors asynchronously through one process-wide handler. The default one ends the
// process; ours lets the request fail quietly, which is what a request on a window that was destroyed
// from outside must do (the DestroyNotify that follows ends the loop).
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// A broken connection goes first to the process-wide I/O error handler, whose default prints a line of
// its own, then to the connection's exit handler, whose default ends the process from inside Xlib. Ours
// only mark the window lost: the call that met the error returns, and the message loop leaves as after
// a close request, so the program shuts down in its own order.
int ignore_io_error(Display*) { return 0; }
void note_connection_lost(Display*, void* window) { static_cast<PlatformWindow*>(window)->lost = true; }

Atom intern(Display* display, const char* name) { return XInternAtom(display, name, False); }

void close_partial(PlatformWindow* w) {
    if (w->context) {
        glXMakeCurrent(w->display, None, nullptr);
        glXDestroyContext(w->display, w->context);
    }
    if (w->window) XDestroyWindow(w->display, w->window);
    if (w->colormap) XFreeColormap(w->display, w->colormap);
    if (w->wake_fd >= 0) close(w->wake_fd);
    XCloseDisplay(w->display);
    delete w;
}

// Turns one X event into the event the loop wants; false for events it does not care about.
bool translate(PlatformWindow* w, XEvent* xe, PlatformEvent* event) {
    *event = PlatformEvent{};
    switch (xe->type) {
        case KeyPress:
        case KeyRelease: {
            // Index 0 is the symbol without Shift, so a key's press and its release under Shift agree.
            const u32 key = platform_virtual_key(static_cast<u32>(XLookupKeysym(&xe->xkey, 0)));
            if (key == 0) return false;
            event->kind = xe->type == KeyPress ? PlatformEventKind::KeyDown : PlatformEventKind::KeyUp;
            event->key = key;
            return true;
        }
        case ConfigureNotify: {
            if (xe->xconfigure.window != w->window) return false;
            const u32 width = static_cast<u32>(xe->xconfigure.width);
            const u32 height = static_cast<u32>(xe->xconfigure.height);
            if (width == w->width && height == w->height) return false;
            w->width = width;
            w->height = height;
            event->kind = PlatformEventKind::Resize;
            event->width = width;
            event->height = height;
            return true;
        }
        case ClientMessage:
            if (xe->xclient.message_type != w->wm_protocols ||
                static_cast<Atom>(xe->xclient.data.l[0]) != w->wm_delete_window)
                return false;
            // A close request destroys the window, as closing a window does.
            XDestroyWindow(w->display, w->window);
            XFlush(w->display);
            event->kind = PlatformEventKind::Close;
            return true;
        case DestroyNotify:
            if (xe->xdestroywindow.window != w->window) return false;
            event->kind = PlatformEventKind::Close;
            return true;
        case MappingNotify: XRefreshKeyboardMapping(&xe->xmapping); return false;
        default: return false;
    }
}

}  // namespace

PlatformWindow* platform_window_open(u32 client_width, u32 client_height, const char* title, const char** reason) {
    errno = 0;
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        const char* name = XDisplayName(nullptr);
        *reason = !name || !*name ? "DISPLAY is not set"
                  : errno != 0    ? std::strerror(errno)
                                  : "No connection could be made";
        return nullptr;
    }
    XSetErrorHandler(ignore_x_error);
    XSetIOErrorHandler(ignore_io_error);

    PlatformWindow* w = new PlatformWindow{};
    w->display = display;
    XSetIOErrorExitHandler(display, note_connection_lost, w);
    w->wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (w->wake_fd < 0) {
        *reason = std::strerror(errno);
        close_partial(w);
        return nullptr;
    }

    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, None};
    XVisualInfo* visual = glXChooseVisual(display, screen, attributes);
    if (!visual) {
        *reason = "No double-buffered RGBA OpenGL visual";
        close_partial(w);
        return nullptr;
    }

    w->colormap = XCreateColormap(display, root, visual->visual, AllocNone);
    XSetWindowAttributes set{};
    set.colormap = w->colormap;
    set.background_pixmap = None;
    set.border_pixel = 0;
    set.event_mask = KeyPressMask | KeyReleaseMask | StructureNotifyMask;
    w->window = XCreateWindow(display, root, 0, 0, client_width, client_height, 0, visual->depth, InputOutput,
                              visual->visual, CWColormap | CWBackPixmap | CWBorderPixel | CWEventMask, &set);
    w->width = client_width;
    w->height = client_height;
    if (!w->window) {
        *reason = "The window cannot be created";
        XFree(visual);
        close_partial(w);
        return nullptr;
    }

    w->wm_protocols = intern(display, "WM_PROTOCOLS");
    w->wm_delete_window = intern(display, "WM_DELETE_WINDOW");
    w->net_wm_name = intern(display, "_NET_WM_NAME");
    w->utf8_string = intern(display, "UTF8_STRING");
    XSetWMProtocols(display, w->window, &w->wm_delete_window, 1);
    XClassHint class_hint{};
    char class_name[] = "ORVEX";
    class_hint.res_name = class_name;
    class_hint.res_class = class_name;
    XSetClassHint(display, w->window, &class_hint);
    platform_window_set_title(w, title);

    // Key repeat then sends presses only, with no release in between.
    Bool supported = False;
    XkbSetDetectableAutoRepeat(display, True, &supported);

    w->context = glXCreateContext(display, visual, nullptr, True);
    XFree(visual);
    if (!w->context || !glXMakeCurrent(display, w->window, w->context)) {
        *reason = w->context ? "The OpenGL context cannot be made current" : "No OpenGL context can be created";
        close_partial(w);
        return nullptr;
    }

    XMapWindow(display, w->window);
    XFlush(display);
    return w;
}

void platform_window_set_title(PlatformWindow* w, const char* title) {
    XStoreName(w->display, w->window, title);
    XChangeProperty(w->display, w->window, w->net_wm_name, w->utf8_string, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title), static_cast<int>(std::strlen(title)));
    XFlush(w->display);
}

void platform_window_swap_buffers(PlatformWindow* w) { glXSwapBuffers(w->display, w->window); }

void platform_window_wake(PlatformWindow* w) {
    const u64 one = 1;
    // Non-blocking: the counter only saturates after 2^64 - 2 unread wake-ups.
    [[maybe_unused]] ssize_t written = write(w->wake_fd, &one, sizeof one);
}

bool platform_window_wait(PlatformWindow* w, PlatformEvent* event) {
    for (;;) {
        if (w->lost) return false;
        while (XPending(w->display) > 0 && !w->lost) {
            XEvent xe;
            XNextEvent(w->display, &xe);
            if (translate(w, &xe, event)) return true;
        }
        if (w->lost) return false;
        u64 count = 0;
        if (read(w->wake_fd, &count, sizeof count) == static_cast<ssize_t>(sizeof count) && count > 0) {
            *event = PlatformEvent{};
            event->kind = PlatformEventKind::FrameReady;
            event->count = count;
            return true;
        }
        pollfd fds[2] = {{ConnectionNumber(w->display), POLLIN, 0}, {w->wake_fd, POLLIN, 0}};
        if ((poll(fds, 2, -1) < 0 && errno != EINTR) || (fds[0].revents & (POLLERR | POLLHUP))) w->lost = true;
    }
}
