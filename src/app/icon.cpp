#include "app/icon.h"

namespace app {

void set_window_icon(SDL_Window* window) {
    // SDL copies the pixels into the window's icon property, so the surface
    // can borrow the constant data and go at once.
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<unsigned char*>(icon_data::rgba),
                                                           icon_data::width, icon_data::height, 32,
                                                           icon_data::width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!icon) return;
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

}  // namespace app
