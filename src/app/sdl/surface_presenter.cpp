#include "app/sdl/surface_presenter.h"

#include <algorithm>
#include <string>

#include "app/sdl/video.h"
#include "control/layout.h"
#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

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

}  // namespace

SurfacePresenter::SurfacePresenter(SDL_Window* window, int scale) : window_{window}, scale_{scale} {
    order_ = order_for(surface()->format->format);
}

anim::Frame SurfacePresenter::prepare(int slot, FrameSource& source, int scale) {
    return source.decode(slot, order_, scale);
}

SDL_Surface* SurfacePresenter::surface() {
    // A size change (a tiling or fullscreen window manager ignores the fixed
    // size) invalidates the surface; asking again gives the new one.
    SDL_Surface* s = SDL_GetWindowSurface(window_);
    if (s == nullptr) throw SdlError{"cannot get the window's drawing surface"};
    if (s != bordered_) draw_border(s);
    return s;
}

void SurfacePresenter::draw_border(SDL_Surface* s) {
    // The display area itself is left to the frame copied over it before the
    // surface is presented: filling it too took 0.4 ms at start.
    for (const EdgeStrip& e : border_strips(s->w, s->h, scale_)) {
        const SDL_Rect rect{e.x, e.y, e.w, e.h};
        SDL_FillRect(s, &rect, SDL_MapRGB(s->format, e.colour.r, e.colour.g, e.colour.b));
    }
    bordered_ = s;
}

void SurfacePresenter::draw(const anim::Frame& frame, bool whole) {
    // Drawn afresh when whole: a new surface after a size change may well
    // have the old one's address.
    if (whole) bordered_ = nullptr;
    const SDL_Surface* before = bordered_;
    surface();
    copy(frame);
    // A new surface has its border to show as well. Only what the window has
    // room for is updated: a window shrunk to a pixel may hold none of the frame.
    const SDL_Rect area{kAreaX * scale_, kAreaY * scale_, frame.width, frame.height};
    const SDL_Rect window{0, 0, bordered_->w, bordered_->h};
    SDL_Rect update{};
    if (bordered_ != before) {
        if (put_on_screen(nullptr) == 0) return;
        // SDL made the surface stale meanwhile (the window was resized as it
        // appeared): once more on the new one.
        bordered_ = nullptr;
        surface();
        copy(frame);
        if (put_on_screen(nullptr) == 0) return;
    } else if (!SDL_IntersectRect(&area, &window, &update) || put_on_screen(&update) == 0) {
        return;
    }
    throw SdlError{"cannot draw the window"};
}

std::uint32_t SurfacePresenter::time_of(const SDL_Event& e) {
#ifdef _WIN32
    // SDL hands on a click while Windows has it dispatch the click's message,
    // so the message's own time is at hand: when the click was made, not
    // when a program that fell behind got round to it.
    if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP)
        return static_cast<std::uint32_t>(GetMessageTime());
#endif
    return e.common.timestamp;
}

int SurfacePresenter::put_on_screen(const SDL_Rect* rect) {
    if (rect == nullptr) return SDL_UpdateWindowSurface(window_);
    return SDL_UpdateWindowSurfaceRects(window_, rect, 1);
}

void SurfacePresenter::copy(const anim::Frame& frame) {
    SDL_Surface* s = bordered_;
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

}  // namespace app
