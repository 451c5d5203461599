#pragma once
// Frames copied into SDL's window surface, for window systems where the
// program has no better way (Windows' bitmaps, SDL's offscreen driver, an X
// screen whose pixels are not 32-bit TrueColor).

#include <SDL.h>

#include "app/sdl/presenter.h"

namespace app {

class SurfacePresenter final : public Presenter {
public:
    // Makes the window's surface, whose pixel layout frames are decoded in.
    // Throws SdlError naming what failed.
    SurfacePresenter(SDL_Window* window, int scale);

    anim::Frame prepare(int slot, FrameSource& source, int scale) override;
    void draw(const anim::Frame& frame, bool whole) override;
    std::uint32_t time_of(const SDL_Event& e) override;

    // The layout of the surface's pixels: frames decoded in it are shown by a plain copy.
    anim::PixelOrder order() const { return order_; }

private:
    // The window's current surface, bordered; a size change brings a new one.
    SDL_Surface* surface();
    void draw_border(SDL_Surface* s);
    void copy(const anim::Frame& frame);
    // Puts what changed in `rect` (everything, for null) on screen; 0 or SDL's error.
    int put_on_screen(const SDL_Rect* rect);

    SDL_Window* window_;
    int scale_;
    SDL_Surface* bordered_ = nullptr;  // the surface the border is drawn on
    anim::PixelOrder order_;
};

}  // namespace app
