#include "app/sdl/window.h"

#include "app/sdl/sdl.h"

#include <algorithm>
#include <chrono>
#include <climits>

#include "app/sdl/display_scale.h"
#include "app/icon.h"
#include "app/startup_trace.h"
#include "app/sdl/surface_presenter.h"
#include "control/layout.h"

namespace app {
namespace {

using namespace control;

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

// Whether SDL can lay out the window's pixels in a plain surface itself.
bool plain_pixels(SDL_Window* window) {
    const Uint32 f = SDL_GetWindowPixelFormat(window);
    return f != SDL_PIXELFORMAT_UNKNOWN && !SDL_ISPIXELFORMAT_INDEXED(f);
}

// Hidden until its scale is known, it has the size for it and its first
// frame is ready (see open()). Pixels SDL cannot lay out itself (a 30-bit X
// screen) go through its accelerated surface, which converts, instead of
// the plain one.
WindowPtr make_window() {
    const SDL_Point at = placement(kClientWidth, kClientHeight, SDL_WINDOWPOS_UNDEFINED);
    WindowPtr window{SDL_CreateWindow(kCaption, at.x, at.y, kClientWidth, kClientHeight, SDL_WINDOW_HIDDEN)};
    if (!window) throw SdlError{"cannot create the window"};
    mark_startup("window");
    if (!plain_pixels(window.get())) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "1");
    return window;
}

std::unique_ptr<Presenter> make_presenter(SDL_Window* window, int scale) {
    return std::make_unique<SurfacePresenter>(window, scale);
}

}  // namespace

DesktopWindow::DesktopWindow(anim::AnimState& state) : input_{state}, window_{make_window()} {
    take_scale();
    presenter_ = make_presenter(window_.get(), scale_);
    // Input goes to its handler the moment SDL takes it in, never into SDL's
    // bounded queue: a flood of input then costs no memory, and an end
    // request cannot be pushed out of a full queue. Only what needs the
    // window (exposures, the close control, signals) is queued for the pump.
    SDL_SetEventFilter(&DesktopWindow::filter, this);
    set_window_icon(window_.get());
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

anim::Frame DesktopWindow::prepare(int slot, FrameSource& source) { return presenter_->prepare(slot, source, scale_); }

int DesktopWindow::filter(void* self, SDL_Event* e) {
    auto& window = *static_cast<DesktopWindow*>(self);
    if (window.ending_) return 0;  // nothing runs after an end request
    if (window.presenter_->take(*e)) return 0;
    // The close control, SIGINT and SIGTERM: the program ends as for ESC. The
    // request stays queued, so that a wait in SDL's hands returns for it.
    if (e->type == SDL_QUIT) {
        window.ending_ = true;
        return 1;
    }
    const auto outcome = window.input_.handle(*e, window.presenter_->time_of(*e));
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

bool DesktopWindow::visible() const {
    return !presenter_->covered() &&
           (SDL_GetWindowFlags(window_.get()) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) == 0;
}

void DesktopWindow::show(const anim::Frame& frame) {
    current_ = &frame;
    taken_in_ = false;
    if (!opened_) return open();
    // Nobody sees a minimised or hidden window: the animation goes on, but
    // nothing is drawn until it is back (and exposed). A stopped animation
    // shows the same frame on every iteration: it is on screen already
    // (exposures are redrawn in dispatch()).
    if (!visible() || &frame == shown_) return;
    presenter_->draw(frame, false);
    shown_ = &frame;
}

void DesktopWindow::open() {
    // The window appears with its first frame, drawn as soon as the window
    // can take pixels (on X11 SDL shows it and returns once it is mapped).
    SDL_ShowWindow(window_.get());
    opened_ = true;
    mark_startup("mapped");
    presenter_->draw(*current_, true);
    shown_ = current_;
    mark_startup("presented");
    // SDL's report of the showing asks for the whole window drawn again,
    // which it just was: not a second time while the first frame is on its
    // way to the screen.
    SDL_FilterEvents([](void*, SDL_Event* e) { return asks_for_redraw(*e) ? 0 : 1; }, nullptr);
}

void DesktopWindow::redraw() {
    if (!visible() || current_ == nullptr) return;
    presenter_->draw(*current_, true);
    shown_ = current_;
}

void DesktopWindow::dispatch(const SDL_Event& e) {
    // Whatever the window went through, it shows the current frame again.
    if (asks_for_redraw(e)) redraw();
}

bool DesktopWindow::pump() {
    // A wait that ran to the frame's deadline has just taken in what came;
    // asking the window system again at once would find nothing new.
    if (!taken_in_) SDL_PumpEvents();
    taken_in_ = false;
    return dispatch_queued();
}

bool DesktopWindow::dispatch_queued() {
    // Taken without SDL_PollEvent, which would ask the window system again
    // for every event: once a pump is enough.
    SDL_Event e;
    while (!ending_ && SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) dispatch(e);
    return !ending_;
}

bool DesktopWindow::wait(anim::Duration limit) {
    if (ending_) return false;
    // SDL waits in whole milliseconds. Rounding up wakes at most 1 ms late,
    // which the loop's deadline schedule absorbs.
    const auto ms = static_cast<int>(
        std::clamp<long long>(std::chrono::ceil<std::chrono::milliseconds>(limit).count(), 1, INT_MAX));
    presenter_->wait(ms);
    taken_in_ = true;
    return dispatch_queued();
}

std::unique_ptr<Window> open_sdl_window(anim::AnimState& state) { return std::make_unique<DesktopWindow>(state); }

}  // namespace app
