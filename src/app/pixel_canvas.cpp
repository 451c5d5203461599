#include "app/pixel_canvas.h"

#include "app/sdl.h"

namespace app {

PixelCanvas::PixelCanvas(SDL_Window* window, int width, int height) {
    // Four bytes a pixel, blue first in memory: one of the orders frames are decoded in.
    constexpr Uint32 kFormat = SDL_PIXELFORMAT_ARGB8888;
    renderer_ = SDL_CreateRenderer(window, -1, 0);
    if (renderer_ != nullptr)
        texture_ = SDL_CreateTexture(renderer_, kFormat, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (texture_ != nullptr) surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, kFormat);
    if (surface_ == nullptr) {
        const SdlError error{"cannot make the window's drawing surface"};
        release();
        throw error;
    }
}

PixelCanvas::~PixelCanvas() { release(); }

void PixelCanvas::release() {
    if (surface_ != nullptr) SDL_FreeSurface(surface_);
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    surface_ = nullptr;
    texture_ = nullptr;
    renderer_ = nullptr;
}

int PixelCanvas::present(const SDL_Rect* rect) {
    const auto* pixels = static_cast<const Uint8*>(surface_->pixels);
    if (rect != nullptr) pixels += rect->y * surface_->pitch + rect->x * surface_->format->BytesPerPixel;
    if (SDL_UpdateTexture(texture_, rect, pixels, surface_->pitch) != 0) return -1;
    // The renderer's back buffer is undefined after each present: the whole texture goes every time.
    if (SDL_RenderCopy(renderer_, texture_, nullptr, nullptr) != 0) return -1;
    SDL_RenderPresent(renderer_);
    return 0;
}

}  // namespace app
