#pragma once
// A drawing surface at the window's size in device pixels, put on screen
// through SDL's renderer one to one. For a window system that scales the
// window surface itself (Wayland at an output scale of 2, where SDL's window
// surface keeps the logical size and would be enlarged, blurred).

#include <SDL.h>

namespace app {

class PixelCanvas {
public:
    // Throws SdlError naming what failed.
    PixelCanvas(SDL_Window* window, int width, int height);
    ~PixelCanvas();
    PixelCanvas(const PixelCanvas&) = delete;
    PixelCanvas& operator=(const PixelCanvas&) = delete;

    SDL_Surface* surface() const { return surface_; }
    // Puts what changed in `rect` (all of it, for null) on screen; 0 or SDL's error.
    int present(const SDL_Rect* rect);

private:
    void release();

    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    SDL_Surface* surface_ = nullptr;
};

}  // namespace app
