#include "app/x11.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace app {
namespace {

[[noreturn]] void end(const char* what, const char* detail) {
    std::fprintf(stderr, "shortstroke: %s%s\n", what, detail);
    std::fflush(stderr);
    // Nothing can be drawn or cleaned up through a connection in this state.
    std::_Exit(1);
}

// Handlers may not talk to the server, so they only look at what came in.
int on_error(Display* display, XErrorEvent* e) {
    if (e->error_code == BadWindow || e->error_code == BadDrawable)
        end("the window was destroyed by another program", "");
    char text[160] = "";
    XGetErrorText(display, e->error_code, text, sizeof text);
    end("the X server refused a request: ", text);
}

int on_io_error(Display* display) { end("lost the connection to the display ", DisplayString(display)); }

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
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

std::optional<bool> obscured(const SDL_Event& e) {
    if (e.type != SDL_SYSWMEVENT || e.syswm.msg == nullptr || e.syswm.msg->subsystem != SDL_SYSWM_X11)
        return std::nullopt;
    const XEvent& x = e.syswm.msg->msg.x11.event;
    if (x.type != VisibilityNotify) return std::nullopt;
    return x.xvisibility.state == VisibilityFullyObscured;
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
    static const char* const kClasses[] = {"StaticGray", "GrayScale", "StaticColor", "PseudoColor", "TrueColor",
                                           "DirectColor"};
    const int c = a.visual->c_class;
    return "depth " + std::to_string(a.depth) + ", " + (c >= 0 && c < 6 ? kClasses[c] : "unknown class");
}

}  // namespace app
