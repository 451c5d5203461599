#include "app/x11_presenter.h"

#include <SDL_syswm.h>
#include <dlfcn.h>
#include <malloc.h>
#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <deque>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/Xlibint.h>  // Xlib's event queue, for the backlog of pointer movements
#undef min
#undef max
#include <X11/extensions/XInput2.h>

#include "app/sdl.h"
#include "control/layout.h"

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

// The X event an SDL_SYSWMEVENT carries; null for any other event.
const XEvent* x_event(const SDL_Event& e) {
    if (e.type != SDL_SYSWMEVENT || e.syswm.msg == nullptr || e.syswm.msg->subsystem != SDL_SYSWM_X11) return nullptr;
    return &e.syswm.msg->msg.x11.event;
}

struct X11Window {
    Display* display;
    Window window;
};

std::optional<X11Window> x11_window(SDL_Window* window) {
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    if (!SDL_GetWindowWMInfo(window, &wm) || wm.subsystem != SDL_SYSWM_X11) return std::nullopt;
    return X11Window{wm.info.x11.display, wm.info.x11.window};
}

// Whether pixels of `depth` take 32 bits in the server's images.
bool four_bytes_a_pixel(Display* display, int depth) {
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
    bool found = false;
    for (int i = 0; i < count; ++i)
        if (formats[i].depth == depth) found = formats[i].bits_per_pixel == 32;
    if (formats != nullptr) XFree(formats);
    return found;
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

}  // namespace

// Xlib reads everything the server has sent whenever it reads, so a program
// that was stopped meets its whole backlog at once, each event 224 bytes in
// Xlib's queue. A run of pointer movements at the queue's end is kept here
// instead, 24 bytes a movement, behind one placeholder event in the queue;
// when SDL reaches the placeholder, the movements go back to the queue's head
// one at a time, each as SDL takes the one before it, so that SDL and the
// handlers see every movement, in order, as it came.
//
// The pointer crossing the window's edge inside such a run (a fast mouse
// swept back and forth over it) is folded in too, with the changes of focus
// that come with each crossing where the focus follows the pointer: each
// would end the run, and SDL answers each gain of focus (and the report of
// the keyboard's state that follows it) with round trips to the server.
// Only the net change is handed back, after the run's last movement: a leave
// where the pointer ended outside (nothing where it ended inside, where the
// run began), then the last change of focus and the last keyboard state.
struct X11Presenter::Backlog {
    struct Movement {
        unsigned long serial;
        std::uint32_t time;
        std::int16_t x, y, x_root, y_root;  // 16 bits on the wire
        std::uint16_t state;                // likewise
    };
    using WireToEvent = Bool (*)(Display*, XEvent*, xEvent*);

    // A movement is held back only once Xlib's queue is this long.
    static constexpr int kAfter = 256;
    static constexpr long kPlaceholderTag = 0x73686f72;
    // Xlib's hooks are plain functions: they find the backlog of the one
    // window through this.
    static inline Backlog* active = nullptr;

    Display* display;
    WireToEvent convert_motion = nullptr;  // Xlib's own conversions
    WireToEvent convert_enter = nullptr;
    WireToEvent convert_leave = nullptr;
    WireToEvent convert_focus_in = nullptr;
    WireToEvent convert_focus_out = nullptr;
    WireToEvent convert_keymap = nullptr;
    XMotionEvent first{};  // the run's first movement, whose other fields all share
    std::deque<Movement> movements;
    // What the run's crossings left, handed back in this order after its
    // movements: its net crossing where it ended outside, its last change of
    // focus, its last report of the keyboard's state.
    std::optional<XEvent> leave, focus, keymap;
    long run = 0;           // numbers the placeholder
    bool put_back = false;  // an event handed back waits at the head of Xlib's queue

    explicit Backlog(Display* d) : display{d} {
        active = this;
        convert_motion = XESetWireToEvent(display, MotionNotify, take_movement);
        convert_enter = XESetWireToEvent(display, EnterNotify, take_crossing);
        convert_leave = XESetWireToEvent(display, LeaveNotify, take_crossing);
        convert_focus_in = XESetWireToEvent(display, FocusIn, take_focus);
        convert_focus_out = XESetWireToEvent(display, FocusOut, take_focus);
        convert_keymap = XESetWireToEvent(display, KeymapNotify, take_keymap);
    }
    ~Backlog() {
        XESetWireToEvent(display, MotionNotify, convert_motion);
        XESetWireToEvent(display, EnterNotify, convert_enter);
        XESetWireToEvent(display, LeaveNotify, convert_leave);
        XESetWireToEvent(display, FocusIn, convert_focus_in);
        XESetWireToEvent(display, FocusOut, convert_focus_out);
        XESetWireToEvent(display, KeymapNotify, convert_keymap);
        active = nullptr;
    }
    Backlog(const Backlog&) = delete;
    Backlog& operator=(const Backlog&) = delete;

    bool is_placeholder(const XEvent& e) const {
        return e.type == ClientMessage && e.xclient.window == None && e.xclient.format == 32 &&
               e.xclient.data.l[0] == kPlaceholderTag && e.xclient.data.l[1] == run;
    }

    // The run grows only while its placeholder is the last event queued:
    // anything queued behind it must come after the run.
    bool open() const { return !movements.empty() && display->tail != nullptr && is_placeholder(display->tail->event); }

    static bool same_run(const XMotionEvent& a, const XMotionEvent& b) {
        return a.window == b.window && a.root == b.root && a.subwindow == b.subwindow && a.send_event == b.send_event &&
               a.is_hint == b.is_hint && a.same_screen == b.same_screen;
    }

    static Movement compact(const XMotionEvent& m) {
        return {m.serial,
                static_cast<std::uint32_t>(m.time),
                static_cast<std::int16_t>(m.x),
                static_cast<std::int16_t>(m.y),
                static_cast<std::int16_t>(m.x_root),
                static_cast<std::int16_t>(m.y_root),
                static_cast<std::uint16_t>(m.state)};
    }

    XEvent expand(const Movement& m) const {
        XEvent e{};
        e.xmotion = first;
        e.xmotion.serial = m.serial;
        e.xmotion.time = m.time;
        e.xmotion.x = m.x;
        e.xmotion.y = m.y;
        e.xmotion.x_root = m.x_root;
        e.xmotion.y_root = m.y_root;
        e.xmotion.state = m.state;
        return e;
    }

    // Xlib calls these for each event of their kind it reads, with its
    // display locked: they may look at the queue, and call nothing of
    // Xlib's. False keeps the event out of the queue.
    static Bool take_movement(Display* display, XEvent* event, xEvent* wire) {
        Backlog& b = *active;
        if (!b.convert_motion(display, event, wire)) return False;
        const XMotionEvent& m = event->xmotion;
        if (!b.movements.empty()) {
            if (!b.open() || !same_run(m, b.first)) return True;
            b.movements.push_back(compact(m));
            return False;
        }
        // Not before the last run has been handed back in full.
        if (b.put_back || display->qlen < kAfter) return True;
        b.first = m;
        b.movements.push_back(compact(m));
        b.leave.reset();
        b.focus.reset();
        b.keymap.reset();
        ++b.run;
        // A client message to no window: SDL hands it on as a window-system
        // event (see replay()) and otherwise ignores it.
        XEvent placeholder{};
        placeholder.xclient.type = ClientMessage;
        placeholder.xclient.serial = m.serial;
        placeholder.xclient.display = display;
        placeholder.xclient.window = None;
        placeholder.xclient.format = 32;
        placeholder.xclient.data.l[0] = kPlaceholderTag;
        placeholder.xclient.data.l[1] = b.run;
        *event = placeholder;
        return True;
    }

    static Bool take_crossing(Display* display, XEvent* event, xEvent* wire) {
        Backlog& b = *active;
        const WireToEvent convert = (wire->u.u.type & 0x7f) == EnterNotify ? b.convert_enter : b.convert_leave;
        if (!convert(display, event, wire)) return False;
        if (getenv("FAULT")) return True;
        const XCrossingEvent& c = event->xcrossing;
        // Only plain crossings of the run's window; a grab's belong with its button.
        if (!b.open() || c.window != b.first.window || c.mode != NotifyNormal) return True;
        if (c.type == LeaveNotify)
            b.leave = *event;
        else
            b.leave.reset();
        return False;
    }

    static Bool take_focus(Display* display, XEvent* event, xEvent* wire) {
        Backlog& b = *active;
        const WireToEvent convert = (wire->u.u.type & 0x7f) == FocusIn ? b.convert_focus_in : b.convert_focus_out;
        if (!convert(display, event, wire)) return False;
        if (!b.open() || event->xfocus.window != b.first.window) return True;
        b.focus = *event;
        return False;
    }

    static Bool take_keymap(Display* display, XEvent* event, xEvent* wire) {
        Backlog& b = *active;
        if (!b.convert_keymap(display, event, wire)) return False;
        if (!b.open()) return True;
        b.keymap = *event;
        return False;
    }

    void put_back_next() {
        XEvent e{};
        if (!movements.empty()) {
            e = expand(movements.front());
            movements.pop_front();
        } else {
            std::optional<XEvent>* next = leave ? &leave : focus ? &focus : keymap ? &keymap : nullptr;
            if (next == nullptr) return;
            e = **next;
            next->reset();
        }
        XPutBackEvent(display, &e);
        put_back = true;
    }

    // Called for every X event SDL takes: hands SDL the next event of a run
    // kept back, once it has reached the run or taken the event before.
    void replay(const XEvent& x) {
        if (is_placeholder(x)) {
            put_back_next();
        } else if (put_back && (x.type == MotionNotify || x.type == LeaveNotify || x.type == FocusIn ||
                                x.type == FocusOut || x.type == KeymapNotify)) {
            // The event put back: the next one follows it.
            put_back = false;
            put_back_next();
        }
    }
};

void end_on_x_failures() {
    XSetErrorHandler(on_error);
    XSetIOErrorHandler(on_io_error);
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

_XDisplay* x_display(SDL_Window* window) {
    const auto wm = x11_window(window);
    return wm ? wm->display : nullptr;
}

std::unique_ptr<X11Presenter> X11Presenter::open(SDL_Window* window, int scale) {
    const auto wm = x11_window(window);
    XWindowAttributes a{};
    if (!wm || XGetWindowAttributes(wm->display, wm->window, &a) == 0 || a.visual == nullptr) return nullptr;
    const Visual& v = *a.visual;
    // Frames decoded in the order of the screen's own pixels go up as they
    // are; any other screen is left to SDL, which converts.
    anim::PixelOrder order;
    if (v.red_mask == 0xff0000 && v.green_mask == 0xff00 && v.blue_mask == 0xff)
        order = anim::PixelOrder::BGRX;
    else if (v.red_mask == 0xff && v.green_mask == 0xff00 && v.blue_mask == 0xff0000)
        order = anim::PixelOrder::RGBX;
    else
        return nullptr;
    // A DirectColor visual is one where SDL has made the colour map a plain ramp.
    if ((v.c_class != TrueColor && v.c_class != DirectColor) || (a.depth != 24 && a.depth != 32) ||
        !four_bytes_a_pixel(wm->display, a.depth))
        return nullptr;
    return std::unique_ptr<X11Presenter>{
        new X11Presenter{window, wm->display, wm->window, a.visual, order, scale, a.depth}};
}

X11Presenter::X11Presenter(SDL_Window* window, Display* display, unsigned long x_window, void* visual,
                           anim::PixelOrder order, int scale, int depth)
    : window_{window},
      display_{display},
      x_window_{x_window},
      visual_{visual},
      order_{order},
      scale_{scale},
      depth_{depth} {
    // Frames come from pixmaps, whose contents are always there: a copy
    // never needs redrawing, so the server is spared an event (and the
    // program a wake-up) per frame telling so.
    XGCValues values{};
    values.graphics_exposures = False;
    gc_ = XCreateGC(display_, x_window_, GCGraphicsExposures, &values);
    adjust_events();
}

X11Presenter::~X11Presenter() {
    backlog_.reset();
    for (const unsigned long p : pixmaps_)
        if (p != 0) XFreePixmap(display_, p);
    if (gc_ != nullptr) XFreeGC(display_, static_cast<GC>(gc_));
}

// Changes which events the X server sends the window:
// - no key releases. No handler uses them, and SDL looks through all input
//   waiting behind each one (to tell a repeat from a release), which makes
//   a flood of keys cost quadratic time;
// - visibility changes, which SDL does not report, so that a window hidden
//   under others is not drawn;
// - pointer movements once each, as core events.
// A run of pointer movements that piles up behind other events is then kept
// in compact form until SDL reaches it.
void X11Presenter::adjust_events() {
    XWindowAttributes a{};
    if (XGetWindowAttributes(display_, x_window_, &a) == 0) return;
    XSelectInput(display_, x_window_, (a.your_event_mask & ~KeyReleaseMask) | VisibilityChangeMask);
    select_core_movements(display_, x_window_);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    backlog_ = std::make_unique<Backlog>(display_);
}

unsigned long X11Presenter::pixel(std::uint8_t r, std::uint8_t g, std::uint8_t b) const {
    return order_ == anim::PixelOrder::BGRX ? (r << 16 | g << 8 | b) : (b << 16 | g << 8 | r);
}

anim::Frame X11Presenter::prepare(int slot, FrameSource& source, int scale) {
    // Each frame is decoded into one scratch buffer and kept in the server
    // alone: the program holds no copy of its own once loading is done.
    anim::Frame frame{order_, anim::kFrameWidth * scale, anim::kFrameHeight * scale, {}, slot};
    scratch_.resize(static_cast<std::size_t>(frame.pitch()) * frame.height);
    source.decode_into(slot, order_, scale, scratch_.data(), frame.pitch());
    const Pixmap pixmap = XCreatePixmap(display_, x_window_, frame.width, frame.height, depth_);
    XImage* image = XCreateImage(display_, static_cast<Visual*>(visual_), depth_, ZPixmap, 0,
                                 reinterpret_cast<char*>(scratch_.data()), frame.width, frame.height, 32,
                                 frame.pitch());
    if (image == nullptr) throw std::runtime_error{"cannot make an X image of a frame"};
    // The frame's bytes are little-endian pixels; Xlib swaps them for a server that wants otherwise.
    image->byte_order = LSBFirst;
    XPutImage(display_, pixmap, static_cast<GC>(gc_), image, 0, 0, 0, 0, frame.width, frame.height);
    image->data = nullptr;  // the scratch buffer's
    XDestroyImage(image);
    pixmaps_.at(static_cast<std::size_t>(slot)) = pixmap;
    if (slot == anim::kFrameCount - 1) {
        // Everything is in the server: the scratch buffer, and what the
        // decoder and frame 0's thread left free, go back to the system.
        scratch_ = {};
#ifdef __GLIBC__
        malloc_trim(0);
#endif
    }
    return frame;
}

void X11Presenter::draw_border() {
    // The window's size as SDL last heard it from the server: no round trip
    // before the first frame, nor at each exposure. The display area is left
    // to the frame.
    int width = 0, height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    const GC gc = static_cast<GC>(gc_);
    for (const control::EdgeStrip& e : control::border_strips(width, height, scale_)) {
        if (e.w <= 0 || e.h <= 0) continue;
        XSetForeground(display_, gc, pixel(e.colour.r, e.colour.g, e.colour.b));
        XFillRectangle(display_, x_window_, gc, e.x, e.y, static_cast<unsigned>(e.w), static_cast<unsigned>(e.h));
    }
}

void X11Presenter::draw(const anim::Frame& frame, bool whole) {
    if (whole) {
        // An exposure the server made before this request is drawn over by it.
        whole_from_ = NextRequest(display_);
        draw_border();
    }
    // A copy inside the server; a window made smaller clips it. (Copying only
    // what differs from the frame before saved the server nothing measurable
    // and cost the program its clip rectangles.)
    const Pixmap pixmap = pixmaps_.at(static_cast<std::size_t>(frame.slot));
    XCopyArea(display_, pixmap, x_window_, static_cast<GC>(gc_), 0, 0, static_cast<unsigned>(frame.width),
              static_cast<unsigned>(frame.height), control::kAreaX * scale_, control::kAreaY * scale_);
    XFlush(display_);
}

bool X11Presenter::take(const SDL_Event& e) {
    if (const XEvent* x = x_event(e)) {
        // Every X event comes this way as well, before SDL's own report of it.
        switch (x->type) {
        case VisibilityNotify:
            obscured_ = x->xvisibility.state == VisibilityFullyObscured;
            break;
        case Expose:
            // An exposure made before the window was last drawn whole is
            // drawn over already (the one of its mapping, above all): SDL's
            // report of it, which comes next, is dropped.
            stale_exposure_ = x->xexpose.serial < whole_from_;
            break;
        case DestroyNotify:
            // The program may have nothing to send the window that would
            // bring an error for it, not while the window is unmapped. (SDL
            // may replace the X window it started with: that one's end is no news.)
            if (x->xdestroywindow.window == x_window_) end(kDestroyed, "");
            break;
        case ButtonPress:
        case ButtonRelease:
            press_time_ = static_cast<std::uint32_t>(x->xbutton.time);
            break;
        default:
            break;
        }
        if (backlog_) backlog_->replay(*x);
        return true;
    }
    if (stale_exposure_ && e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED) {
        stale_exposure_ = false;
        return true;
    }
    return false;
}

std::uint32_t X11Presenter::time_of(const SDL_Event& e) {
    if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) return press_time_;
    return e.common.timestamp;
}

void X11Presenter::wait(int ms) {
    // On X the wait is ours: SDL's own would have it send the window a
    // wake-up message over a second connection whenever an event is queued
    // meanwhile, and one sent as the window is being destroyed comes back as
    // an error after the program has ended. XPending sends what is buffered
    // and takes in what has arrived: the server must have our requests
    // before we sleep on its answers.
    if (XPending(display_) == 0) {
        pollfd fd{ConnectionNumber(display_), POLLIN, 0};
        // A signal (SIGTERM) cuts the sleep short; SDL turns it into a quit request.
        const int ready = poll(&fd, 1, ms);
        // Nothing came, so SDL would find nothing to take in: most frames at
        // full pace. Its own timed work (a focus change it defers, keeping
        // the screen saver off, the quit request of a signal that came
        // outside the sleep) waits at most kQuietPumpGap for a pump.
        if (ready == 0 && std::chrono::steady_clock::now() - pumped_ < kQuietPumpGap) return;
    }
    pumped_ = std::chrono::steady_clock::now();
    SDL_PumpEvents();
}

}  // namespace app
