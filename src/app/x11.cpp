#include "app/x11.h"

#include <SDL_syswm.h>
#include <dlfcn.h>
#include <poll.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>

#include <X11/Xlib.h>
#include <X11/Xlibint.h>  // Xlib's event queue, for the backlog of pointer movements
#undef min
#undef max
#include <X11/extensions/XInput2.h>

namespace app {
namespace {

constexpr const char* kDestroyed = "the window was destroyed by another program";

[[noreturn]] void end(const char* what, const char* detail) {
    std::fprintf(stderr, "shortstroke: %s%s\n", what, detail);
    std::fflush(stderr);
    // Nothing can be drawn or cleaned up through a connection in this state.
    std::_Exit(1);
}

// Handlers may not talk to the server, so they only look at what came in.
int on_error(Display* display, XErrorEvent* e) {
    if (e->error_code == BadWindow || e->error_code == BadDrawable) end(kDestroyed, "");
    char text[160] = "";
    XGetErrorText(display, e->error_code, text, sizeof text);
    end("the X server refused a request: ", text);
}

int on_io_error(Display* display) { end("lost the connection to the display ", DisplayString(display)); }

struct X11Window {
    Display* display;
    Window window;
};

// The X event an SDL_SYSWMEVENT carries; null for any other event.
const XEvent* x_event(const SDL_Event& e) {
    if (e.type != SDL_SYSWMEVENT || e.syswm.msg == nullptr || e.syswm.msg->subsystem != SDL_SYSWM_X11) return nullptr;
    return &e.syswm.msg->msg.x11.event;
}

std::optional<X11Window> x11_window(SDL_Window* window) {
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    if (!SDL_GetWindowWMInfo(window, &wm) || wm.subsystem != SDL_SYSWM_X11) return std::nullopt;
    return X11Window{wm.info.x11.display, wm.info.x11.window};
}

// ---- pointer movements: once each, and compact while they queue up

// Drops the given XInput2 events from what the program has selected on `w`.
// XInput2 lives in a library SDL loads itself (where the server has the
// extension); its functions are taken from there rather than linked, which
// would load the library at every start.
void deselect_xi(Display* display, Window w, std::initializer_list<int> events) {
    int opcode = 0, event = 0, error = 0;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error)) return;
    void* library = dlopen("libXi.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr) return;
    using Get = XIEventMask* (*)(Display*, Window, int*);
    using Select = int (*)(Display*, Window, XIEventMask*, int);
    const auto get = reinterpret_cast<Get>(dlsym(library, "XIGetSelectedEvents"));
    const auto select = reinterpret_cast<Select>(dlsym(library, "XISelectEvents"));
    int count = 0;
    // Null where the server has no XInput2 (and SDL selected nothing of it).
    XIEventMask* masks = get != nullptr && select != nullptr ? get(display, w, &count) : nullptr;
    if (masks != nullptr) {
        bool changed = false;
        for (int i = 0; i < count; ++i)
            for (const int e : events)
                if (e / 8 < masks[i].mask_len && XIMaskIsSet(masks[i].mask, e)) {
                    XIClearMask(masks[i].mask, e);
                    changed = true;
                }
        if (changed) select(display, w, masks, count);
        XFree(masks);
    }
    dlclose(library);
}

// SDL asks for each pointer movement up to three times: as a core event, as
// XInput2's raw event on the root window (only its relative mouse mode, which
// the program never uses, needs it), and as XInput2's event on the window,
// which then replaces the core one (only to tell a touch screen's emulated
// movements apart, and SDL takes touches as touches already). XInput2's
// events are the costly ones in a backlog: Xlib keeps every one it has read
// in its queue with its data beside it, near 1 KB a movement with both.
void select_core_movements(Display* display, Window w) {
    deselect_xi(
        display, DefaultRootWindow(display),
        {XI_RawMotion, XI_RawButtonPress, XI_RawButtonRelease, XI_RawTouchBegin, XI_RawTouchUpdate, XI_RawTouchEnd});
    deselect_xi(display, w, {XI_Motion});
}

// Xlib reads everything the server has sent whenever it reads, so a program
// that was stopped meets its whole backlog at once, each event 224 bytes in
// Xlib's queue. A run of pointer movements at the queue's end is kept here
// instead, 24 bytes a movement, behind one placeholder event in the queue;
// when SDL reaches the placeholder, the movements go back to the queue's head
// one at a time, each as SDL takes the one before it, so that SDL and the
// handlers see every movement, in order, as it came.
struct Movement {
    unsigned long serial;
    std::uint32_t time;
    std::int16_t x, y, x_root, y_root;  // 16 bits on the wire
    std::uint16_t state;                // likewise
};

struct Backlog {
    using WireToEvent = Bool (*)(Display*, XEvent*, xEvent*);
    Display* display = nullptr;
    WireToEvent convert = nullptr;  // Xlib's own conversion
    XMotionEvent first{};           // the run's first movement, whose other fields all share
    std::deque<Movement> movements;
    long run = 0;           // numbers the placeholder
    bool put_back = false;  // a movement waits at the head of Xlib's queue
};
Backlog backlog;

// A movement is held back only once Xlib's queue is this long.
constexpr int kBacklogAfter = 256;
constexpr long kPlaceholderTag = 0x73686f72;

bool is_placeholder(const XEvent& e) {
    return e.type == ClientMessage && e.xclient.window == None && e.xclient.format == 32 &&
           e.xclient.data.l[0] == kPlaceholderTag && e.xclient.data.l[1] == backlog.run;
}

bool same_run(const XMotionEvent& a, const XMotionEvent& b) {
    return a.window == b.window && a.root == b.root && a.subwindow == b.subwindow && a.send_event == b.send_event &&
           a.is_hint == b.is_hint && a.same_screen == b.same_screen;
}

Movement compact(const XMotionEvent& m) {
    return {m.serial,
            static_cast<std::uint32_t>(m.time),
            static_cast<std::int16_t>(m.x),
            static_cast<std::int16_t>(m.y),
            static_cast<std::int16_t>(m.x_root),
            static_cast<std::int16_t>(m.y_root),
            static_cast<std::uint16_t>(m.state)};
}

XEvent expand(const Movement& m) {
    XEvent e{};
    e.xmotion = backlog.first;
    e.xmotion.serial = m.serial;
    e.xmotion.time = m.time;
    e.xmotion.x = m.x;
    e.xmotion.y = m.y;
    e.xmotion.x_root = m.x_root;
    e.xmotion.y_root = m.y_root;
    e.xmotion.state = m.state;
    return e;
}

// Xlib calls this for each pointer movement it reads, with its display
// locked: it may look at the queue, and call nothing of Xlib's. False keeps
// the movement out of the queue.
Bool take_movement(Display* display, XEvent* event, xEvent* wire) {
    if (!backlog.convert(display, event, wire)) return False;
    const XMotionEvent& m = event->xmotion;
    if (!backlog.movements.empty()) {
        // The run grows only while its placeholder is the last event queued:
        // anything queued behind it must come after the run.
        const bool open = display->tail != nullptr && is_placeholder(display->tail->event);
        if (!open || !same_run(m, backlog.first)) return True;
        backlog.movements.push_back(compact(m));
        return False;
    }
    // Not before the last run has been handed back in full.
    if (backlog.put_back || display->qlen < kBacklogAfter) return True;
    backlog.first = m;
    backlog.movements.push_back(compact(m));
    ++backlog.run;
    // A client message to no window: SDL hands it on as a window-system
    // event (see replay_backlog()) and otherwise ignores it.
    XEvent placeholder{};
    placeholder.xclient.type = ClientMessage;
    placeholder.xclient.serial = m.serial;
    placeholder.xclient.display = display;
    placeholder.xclient.window = None;
    placeholder.xclient.format = 32;
    placeholder.xclient.data.l[0] = kPlaceholderTag;
    placeholder.xclient.data.l[1] = backlog.run;
    *event = placeholder;
    return True;
}

void put_back_next() {
    if (backlog.movements.empty()) return;
    XEvent e = expand(backlog.movements.front());
    backlog.movements.pop_front();
    XPutBackEvent(backlog.display, &e);
    backlog.put_back = true;
}

void keep_backlogs_compact(Display* display) {
    backlog.display = display;
    backlog.convert = XESetWireToEvent(display, MotionNotify, take_movement);
}

}  // namespace

void end_on_x_failures() {
    XSetErrorHandler(on_error);
    XSetIOErrorHandler(on_io_error);
}

void adjust_events(SDL_Window* window) {
    XWindowAttributes a{};
    const auto wm = x11_window(window);
    if (!wm || XGetWindowAttributes(wm->display, wm->window, &a) == 0) return;
    XSelectInput(wm->display, wm->window, (a.your_event_mask & ~KeyReleaseMask) | VisibilityChangeMask);
    select_core_movements(wm->display, wm->window);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    keep_backlogs_compact(wm->display);
}

void replay_backlog(const SDL_Event& e) {
    const XEvent* x = x_event(e);
    if (x == nullptr) return;
    if (is_placeholder(*x)) {
        put_back_next();
    } else if (backlog.put_back && x->type == MotionNotify) {
        // The movement put back: the next one follows it.
        backlog.put_back = false;
        put_back_next();
    }
}

std::optional<bool> obscured(const SDL_Event& e) {
    const XEvent* x = x_event(e);
    if (x == nullptr || x->type != VisibilityNotify) return std::nullopt;
    return x->xvisibility.state == VisibilityFullyObscured;
}

unsigned long next_request(_XDisplay* display) { return NextRequest(display); }

std::optional<unsigned long> exposed_after(const SDL_Event& e) {
    const XEvent* x = x_event(e);
    if (x == nullptr || x->type != Expose) return std::nullopt;
    return x->xexpose.serial;
}

void end_if_destroyed(const SDL_Event& e, SDL_Window* window) {
    const XEvent* x = x_event(e);
    if (x == nullptr || x->type != DestroyNotify) return;
    const auto wm = x11_window(window);
    if (wm && x->xdestroywindow.window == wm->window) end(kDestroyed, "");
}

_XDisplay* x_display(SDL_Window* window) {
    const auto wm = x11_window(window);
    return wm ? wm->display : nullptr;
}

void wait_for_x(_XDisplay* display, int ms) {
    // XPending sends what is buffered and takes in what has arrived: the
    // server must have our requests before we sleep on its answers.
    if (XPending(display) > 0) return;
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    // A signal (SIGTERM) cuts the sleep short; SDL turns it into a quit request.
    poll(&fd, 1, ms);
}

std::string describe_visual(SDL_Window* window) {
    const auto wm = x11_window(window);
    XWindowAttributes a{};
    if (!wm || XGetWindowAttributes(wm->display, wm->window, &a) == 0 || a.visual == nullptr) return {};
    static const char* const kClasses[] = {"StaticGray",  "GrayScale", "StaticColor",
                                           "PseudoColor", "TrueColor", "DirectColor"};
    const int c = a.visual->c_class;
    return "depth " + std::to_string(a.depth) + ", " + (c >= 0 && c < 6 ? kClasses[c] : "unknown class");
}

}  // namespace app
