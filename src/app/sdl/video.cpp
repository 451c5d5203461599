#include "app/sdl/video.h"

#include "app/icon.h"
#include "app/sdl/display_scale.h"
#include "app/startup_trace.h"

namespace app {

SdlVideo::SdlVideo() {
    // An animation that runs for ever must still let the screen blank and lock.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    draw_in_device_pixels();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) throw SdlError{"cannot start the video"};
    mark_startup("video");
    // Windows draws a plain window surface into a bitmap without a GPU: that
    // starts fast and costs little, where a renderer would need OpenGL.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Key releases and the like reach no handler: not queueing them leaves
    // room in SDL's queue, and less to wade through, when input floods in.
    for (Uint32 type : {SDL_KEYUP, SDL_TEXTEDITING, SDL_MOUSEWHEEL, SDL_FINGERDOWN, SDL_FINGERUP, SDL_FINGERMOTION})
        SDL_EventState(type, SDL_IGNORE);
}

SdlVideo::~SdlVideo() { SDL_Quit(); }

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
