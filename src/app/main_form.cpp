#include "app/main_form.h"

#include <chrono>
#include <string>

#include "anim/stored_frames.h"
#include "app/icon.h"
#include "app/layout.h"

namespace app {
namespace {

// SDL's name for the memory layout of each pixel order.
Uint32 sdl_format(anim::PixelOrder order) {
    switch (order) {
    case anim::PixelOrder::RGBX: return SDL_PIXELFORMAT_RGBA32;
    case anim::PixelOrder::BGRX: return SDL_PIXELFORMAT_BGRA32;
    case anim::PixelOrder::XRGB: return SDL_PIXELFORMAT_ARGB32;
    case anim::PixelOrder::XBGR: return SDL_PIXELFORMAT_ABGR32;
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
    for (auto order : {anim::PixelOrder::BGRX, anim::PixelOrder::RGBX, anim::PixelOrder::XRGB,
                       anim::PixelOrder::XBGR})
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

}  // namespace

MainForm::MainForm()
    : window_{SDL_CreateWindow(kCaption, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kClientWidth,
                               kClientHeight, SDL_WINDOW_SHOWN)} {
    if (!window_) throw SdlError{"cannot create the window"};
    set_window_icon(window_.get());
    order_ = order_for(surface()->format->format);
}

void MainForm::activate() {
    if (load()) run();
}

bool MainForm::load() {
    const auto decode = [this](int slot) {
        try {
            return anim::decode_frame(anim::stored_frame(slot), order_);
        } catch (const anim::FrameError& e) {
            throw anim::FrameError{"built-in frame " + std::to_string(slot) + " is damaged: " + e.what()};
        }
    };
    return anim::load(pic_, decode, *this);
}

void MainForm::run() {
    anim::SteadyClock clock;
    anim::run(state_, pic_, *this, clock, refresh_period(window_.get()));
}

SDL_Surface* MainForm::surface() {
    SDL_Surface* s = SDL_GetWindowSurface(window_.get());
    if (s == nullptr) throw SdlError{"cannot get the window's drawing surface"};
    if (s != bordered_) draw_border(s);
    return s;
}

void MainForm::draw_border(SDL_Surface* s) {
    // The classic sunken edge: shadow above and to the left, light below and
    // to the right, two tones deep. The bottom edge lies below the window.
    const auto fill = [s](int x, int y, int w, int h, Uint8 r, Uint8 g, Uint8 b) {
        const SDL_Rect rect{x, y, w, h};
        SDL_FillRect(s, &rect, SDL_MapRGB(s->format, r, g, b));
    };
    const int right = kClientWidth - 1;
    fill(0, 0, kClientWidth, 1, 128, 128, 128);          // outer top
    fill(0, 0, 1, kClientHeight, 128, 128, 128);         // outer left
    fill(1, 1, kClientWidth - 2, 1, 64, 64, 64);         // inner top
    fill(1, 1, 1, kClientHeight - 1, 64, 64, 64);        // inner left
    fill(right, 0, 1, kClientHeight, 255, 255, 255);     // outer right
    fill(right - 1, 1, 1, kClientHeight - 1, 212, 208, 200);  // inner right
    bordered_ = s;
    shown_ = nullptr;  // a new surface holds no frame yet
    if (SDL_UpdateWindowSurface(window_.get()) != 0) throw SdlError{"cannot draw the window"};
}

void MainForm::show(const anim::Frame& frame) {
    SDL_Surface* s = surface();
    // A stopped animation shows the same frame on every iteration: it is on
    // the surface and the screen already (exposures are redrawn in pump()).
    if (&frame == shown_) return;
    shown_ = &frame;
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) throw SdlError{"cannot draw the window"};
    auto* origin = static_cast<Uint8*>(s->pixels) + kAreaY * s->pitch + kAreaX * s->format->BytesPerPixel;
    // A frame decoded in the surface's own layout differs from it at most in
    // the unused fourth byte; naming both by the surface's format makes SDL
    // copy rows instead of converting every pixel (X11's surfaces have no
    // alpha, the decoded formats do).
    const Uint32 from = same_layout(frame.order, s->format->format) ? s->format->format : sdl_format(frame.order);
    const int converted = SDL_ConvertPixels(anim::kFrameWidth, anim::kFrameHeight, from, frame.pixels.data(),
                                            anim::Frame::kPitch, s->format->format, origin, s->pitch);
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    const SDL_Rect area{kAreaX, kAreaY, anim::kFrameWidth, anim::kFrameHeight};
    if (converted != 0 || SDL_UpdateWindowSurfaceRects(window_.get(), &area, 1) != 0)
        throw SdlError{"cannot draw the window"};
}

bool MainForm::pump() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // The close control, SIGINT and SIGTERM all arrive as a quit request.
        if (e.type == SDL_QUIT) return false;
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED &&
            SDL_UpdateWindowSurface(window_.get()) != 0)
            throw SdlError{"cannot draw the window"};
        if (input_.handle(e) == Outcome::End) return false;
    }
    return true;
}

}  // namespace app
