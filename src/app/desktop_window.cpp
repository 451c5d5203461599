#include "app/desktop_window.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <string>

#include "app/display_scale.h"
#include "app/icon.h"
#include "app/startup_trace.h"
#include "control/layout.h"
#include "app/x11.h"

namespace app {
namespace {

using namespace control;

// SDL's name for the memory layout of each pixel order.
Uint32 sdl_format(anim::PixelOrder order) {
    switch (order) {
    case anim::PixelOrder::RGBX:
        return SDL_PIXELFORMAT_RGBA32;
    case anim::PixelOrder::BGRX:
        return SDL_PIXELFORMAT_BGRA32;
    case anim::PixelOrder::XRGB:
        return SDL_PIXELFORMAT_ARGB32;
    case anim::PixelOrder::XBGR:
        return SDL_PIXELFORMAT_ABGR32;
    }
    return SDL_PIXELFORMAT_BGRA32;
}

// True when a 4-byte pixel of this order keeps its colours where pixels of
// the surface format do.
bool same_layout(anim::PixelOrder order, Uint32 surface_format) {
    int bpp = 0, obpp = 0;
    Uint32 r = 0, g = 0, b = 0, a = 0, or_ = 0, og = 0, ob = 0, oa = 0;
    SDL_PixelFormatEnumToMasks(surface_format, &bpp, &r, &g, &b, &a);
    SDL_PixelFormatEnumToMasks(sdl_format(order), &obpp, &or_, &og, &ob, &oa);
    return bpp == 32 && r == or_ && g == og && b == ob;
}

// The pixel order whose colour bytes sit where the surface keeps them, so that
// showing a frame is a plain copy. Any other surface gets BGRX, which SDL
// converts on each copy.
anim::PixelOrder order_for(Uint32 surface_format) {
    for (auto order : {anim::PixelOrder::BGRX, anim::PixelOrder::RGBX, anim::PixelOrder::XRGB, anim::PixelOrder::XBGR})
        if (same_layout(order, surface_format)) return order;
    return anim::PixelOrder::BGRX;
}

anim::Duration refresh_period(SDL_Window* window) {
    SDL_DisplayMode mode{};
    int hz = 0;
    const int display = SDL_GetWindowDisplayIndex(window);
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0) hz = mode.refresh_rate;
    if (hz <= 0) hz = 60;
    return std::chrono::duration_cast<anim::Duration>(std::chrono::duration<double>(1.0 / hz));
}

// Where a window of this size opens: the window system's choice, unless the
// screen is too small for it, which then starts at the screen's top-left so
// that its caption and the frame's top-left corner are on screen.
SDL_Point placement(int width, int height, int anywhere) {
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && (usable.w < width || usable.h < height))
        return {usable.x, usable.y};
    return {anywhere, anywhere};
}

// Whether the event means the window must be drawn afresh.
bool asks_for_redraw(const SDL_Event& e) {
    if (e.type != SDL_WINDOWEVENT) return false;
    switch (e.window.event) {
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
        return true;
    default:
        return false;
    }
}

// Hidden until its scale is known, it has the size for it and its first
// frame is on its surface (see open()).
WindowPtr create_window() {
    const SDL_Point at = placement(kClientWidth, kClientHeight, SDL_WINDOWPOS_UNDEFINED);
    WindowPtr window{SDL_CreateWindow(kCaption, at.x, at.y, kClientWidth, kClientHeight, SDL_WINDOW_HIDDEN)};
    if (!window) throw SdlError{"cannot create the window"};
    mark_startup("window");
    return window;
}

// Whether SDL can lay out the window's pixels in a plain surface itself.
bool plain_pixels(SDL_Window* window) {
    const Uint32 f = SDL_GetWindowPixelFormat(window);
    return f != SDL_PIXELFORMAT_UNKNOWN && !SDL_ISPIXELFORMAT_INDEXED(f);
}

// The window. Pixels SDL cannot lay out itself (a 30-bit X screen) go
// through its accelerated surface, which converts, instead of the plain one.
WindowPtr make_window() {
    WindowPtr window = create_window();
    if (!plain_pixels(window.get())) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "1");
    return window;
}

}  // namespace

DesktopWindow::DesktopWindow(anim::AnimState& state) : input_{state}, window_{make_window()} {
    take_scale();
    // Input goes to its handler the moment SDL takes it in, never into SDL's
    // bounded queue: a flood of input then costs no memory, and an end
    // request cannot be pushed out of a full queue. Only what needs the
    // window (exposures, the close control, signals) is queued for the pump.
    SDL_SetEventFilter(&DesktopWindow::filter, this);
#ifdef SHORTSTROKE_X11
    adjust_events(window_.get());
    x_display_ = x_display(window_.get());
#endif
    set_window_icon(window_.get());
    order_ = order_for(surface()->format->format);  // the border drawn
    mark_startup("surface");
}

DesktopWindow::~DesktopWindow() { SDL_SetEventFilter(nullptr, nullptr); }

void DesktopWindow::take_scale() {
    SDL_Window* w = window_.get();
    scale_ = desktop_scale(w);
    input_.set_scale(scale_);
    if (scale_ == 1) return;
    const int width = kClientWidth * scale_, height = kClientHeight * scale_;
    SDL_SetWindowSize(w, width, height);
    const SDL_Point at = placement(width, height, SDL_WINDOWPOS_CENTERED);
    SDL_SetWindowPosition(w, at.x, at.y);
}

anim::Duration DesktopWindow::refresh() const { return refresh_period(window_.get()); }

anim::Frame DesktopWindow::prepare(int slot, FrameSource& source) { return source.decode(slot, order_, scale_); }

int DesktopWindow::filter(void* self, SDL_Event* e) {
    auto& window = *static_cast<DesktopWindow*>(self);
    if (window.ending_) return 0;  // nothing runs after an end request
#ifdef SHORTSTROKE_X11
    if (e->type == SDL_SYSWMEVENT) {
        // Every X event comes this way as well: visibility changes matter, the
        // window's destruction, and a run of pointer movements that x11.cpp
        // keeps back.
        if (const auto covered = obscured(*e)) window.obscured_ = *covered;
        // An exposure made before the window was last presented whole is
        // drawn over already (the one of its mapping, above all): SDL's
        // report of it, which comes next, is dropped.
        if (const auto serial = exposed_after(*e)) window.stale_exposure_ = *serial < window.whole_from_;
        end_if_destroyed(*e, window.window_.get());
        replay_backlog(*e);
        return 0;
    }
    if (window.stale_exposure_ && e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_EXPOSED) {
        window.stale_exposure_ = false;
        return 0;
    }
#endif
    // The close control, SIGINT and SIGTERM: the program ends as for ESC. The
    // request stays queued, so that a wait in SDL's hands returns for it.
    if (e->type == SDL_QUIT) {
        window.ending_ = true;
        return 1;
    }
    const auto outcome = window.input_.handle(*e);
    if (!outcome) return 1;  // not input: queued for the pump
    if (*outcome == Outcome::End) window.end();
    return 0;
}

void DesktopWindow::end() {
    ending_ = true;
    // A wait in SDL's hands returns only for a queued event: this one wakes it,
    // and says nothing itself (pump() drops it). It goes straight into the
    // queue, past the filter, which now drops everything.
    SDL_Event wake{};
    wake.type = SDL_USEREVENT;
    SDL_PeepEvents(&wake, 1, SDL_ADDEVENT, 0, 0);
}

SDL_Surface* DesktopWindow::surface() {
    // A size change (a tiling or fullscreen window manager ignores the fixed
    // size) invalidates the surface; asking again gives the new one.
    SDL_Surface* s = SDL_GetWindowSurface(window_.get());
    if (s == nullptr) {
#ifdef SHORTSTROKE_X11
        // Neither way works on, say, an 8-bit colour-mapped screen: say which.
        if (const std::string visual = describe_visual(window_.get()); !plain_pixels(window_.get()) && !visual.empty())
            throw SdlError{"cannot draw on the display's visual (" + visual + ")"};
#endif
        throw SdlError{"cannot get the window's drawing surface"};
    }
    if (s != bordered_) draw_border(s);
    return s;
}

void DesktopWindow::draw_border(SDL_Surface* s) {
    // A client area larger than ours is the face colour around the display
    // area. The display area itself is left to the frame copied over it
    // before the surface is presented: filling it too took 0.4 ms at start.
    // At scale 2 everything is twice as long and twice as thick.
    const Uint32 face = SDL_MapRGB(s->format, kFace.r, kFace.g, kFace.b);
    const int x = kAreaX * scale_, y = kAreaY * scale_;
    const int w = anim::kFrameWidth * scale_, h = anim::kFrameHeight * scale_;
    const SDL_Rect around[] = {
        {0, 0, s->w, y}, {0, y + h, s->w, s->h - (y + h)}, {0, y, x, h}, {x + w, y, s->w - (x + w), h}};
    for (const SDL_Rect& r : around) SDL_FillRect(s, &r, face);
    for (const EdgeStrip& e : kSunkenEdge) {
        const SDL_Rect rect{e.x * scale_, e.y * scale_, e.w * scale_, e.h * scale_};
        SDL_FillRect(s, &rect, SDL_MapRGB(s->format, e.colour.r, e.colour.g, e.colour.b));
    }
    bordered_ = s;
    shown_ = nullptr;  // a new surface holds no frame yet
}

bool DesktopWindow::visible() const {
    return !obscured_ && (SDL_GetWindowFlags(window_.get()) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) == 0;
}

void DesktopWindow::show(const anim::Frame& frame) {
    current_ = &frame;
    if (!opened_) return open();
    // Nobody sees a minimised or hidden window: the animation goes on, but
    // nothing is drawn until it is back (and exposed).
    if (!visible()) return;
    const SDL_Surface* before = bordered_;
    surface();
    // A stopped animation shows the same frame on every iteration: it is on
    // the surface and the screen already (exposures are redrawn in dispatch()).
    if (&frame == shown_) return;
    copy(frame);
    // A new surface has its border to show as well. Only what the window has
    // room for is updated: a window shrunk to a pixel may hold none of the frame.
    const SDL_Rect area{kAreaX * scale_, kAreaY * scale_, frame.width, frame.height};
    const SDL_Rect window{0, 0, bordered_->w, bordered_->h};
    SDL_Rect update{};
    int failed = 0;
    if (bordered_ != before)
        failed = put_on_screen(nullptr);
    else if (SDL_IntersectRect(&area, &window, &update))
        failed = put_on_screen(&update);
    if (failed != 0) throw SdlError{"cannot draw the window"};
}

void DesktopWindow::open() {
    // The window appears with its first frame: copied onto the surface while
    // the window is hidden, presented as soon as the window can take pixels
    // (on X11 SDL shows it and returns once it is mapped). A surface gone
    // stale meanwhile is drawn afresh.
    copy(*current_);
    SDL_ShowWindow(window_.get());
    opened_ = true;
    mark_startup("mapped");
    if (!present_whole()) redraw();
    mark_startup("presented");
    // SDL's report of the showing asks for
    // the whole window drawn again, which it just was: not a second time
    // while the first frame is on its way to the screen.
    SDL_FilterEvents([](void*, SDL_Event* e) { return asks_for_redraw(*e) ? 0 : 1; }, nullptr);
}

void DesktopWindow::redraw() {
    if (!visible()) return;
    // Drawn afresh: a new surface after a size change may well have the old
    // one's address.
    bordered_ = nullptr;
    surface();
    if (current_ != nullptr) copy(*current_);
    if (!present_whole()) throw SdlError{"cannot draw the window"};
}

bool DesktopWindow::present_whole() {
#ifdef SHORTSTROKE_X11
    if (x_display_ != nullptr) whole_from_ = next_request(x_display_);
#endif
    return put_on_screen(nullptr) == 0;
}

int DesktopWindow::put_on_screen(const SDL_Rect* rect) {
    if (rect == nullptr) return SDL_UpdateWindowSurface(window_.get());
    return SDL_UpdateWindowSurfaceRects(window_.get(), rect, 1);
}

void DesktopWindow::copy(const anim::Frame& frame) {
    SDL_Surface* s = bordered_;
    shown_ = &frame;
    // What fits of the frame: a window shrunk below our size shows its top-left part.
    const int x = kAreaX * scale_, y = kAreaY * scale_;
    const int w = std::min(frame.width, s->w - x);
    const int h = std::min(frame.height, s->h - y);
    if (w <= 0 || h <= 0) return;
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) throw SdlError{"cannot draw the window"};
    auto* origin = static_cast<Uint8*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
    // A frame decoded in the surface's own layout differs from it at most in
    // the unused fourth byte; naming both by the surface's format makes SDL
    // copy rows instead of converting every pixel (X11's surfaces have no
    // alpha, the decoded formats do).
    const Uint32 from = same_layout(frame.order, s->format->format) ? s->format->format : sdl_format(frame.order);
    const int converted = SDL_ConvertPixels(w, h, from, frame.pixels.data(), frame.pitch(), s->format->format, origin,
                                            s->pitch);
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    if (converted != 0) throw SdlError{"cannot draw the window"};
}

void DesktopWindow::dispatch(const SDL_Event& e) {
    // Whatever the window went through, it shows the current frame again.
    if (asks_for_redraw(e)) redraw();
}

bool DesktopWindow::pump() {
    SDL_Event e;
    while (!ending_ && SDL_PollEvent(&e)) dispatch(e);
    return !ending_;
}

bool DesktopWindow::wait(anim::Duration limit) {
    if (ending_) return false;
    // SDL waits in whole milliseconds. Rounding up wakes at most 1 ms late,
    // which the loop's deadline schedule absorbs.
    const auto ms = static_cast<int>(
        std::clamp<long long>(std::chrono::ceil<std::chrono::milliseconds>(limit).count(), 1, INT_MAX));
#ifdef SHORTSTROKE_X11
    if (x_display_ != nullptr) {
        // On X the wait is ours: SDL's own would have it send the window a
        // wake-up message over a second connection whenever an event is
        // queued meanwhile, and one sent as the window is being destroyed
        // comes back as an error after the program has ended.
        wait_for_x(x_display_, ms);
        SDL_PumpEvents();
        return pump();
    }
#endif
    SDL_WaitEventTimeout(nullptr, ms);
    return pump();
}

}  // namespace app
