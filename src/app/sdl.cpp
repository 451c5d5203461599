#include "app/sdl.h"

#include "app/display_scale.h"
#include "app/startup_trace.h"
#include "app/x11_presenter.h"

#include <cstdlib>
#include <string>
#include <string_view>

namespace app {
namespace {

// "the display :0", "the Wayland display wayland-0": what a failure to start names.
std::string display_name(const char* driver) {
    if (driver != nullptr && std::string_view{driver} == "wayland") {
        const char* name = env("WAYLAND_DISPLAY");
        return std::string{"the Wayland display "} + (name != nullptr ? name : "wayland-0");
    }
    const char* name = env("DISPLAY");
    return name != nullptr ? std::string{"the display "} + name : "the display";
}

}  // namespace

SdlVideo::SdlVideo(WindowSystem system) {
    // The environment is settled already (settle_environment, before any
    // thread started): SDL is only told which driver to use. Without a choice
    // of ours SDL would fall back to a headless driver and show the window to
    // nobody.
    if (system == WindowSystem::Nothing)
        throw std::runtime_error{"cannot open the display: neither DISPLAY nor WAYLAND_DISPLAY is set"};
    const char* chosen = sdl_video_driver(system);
    if (chosen != nullptr) SDL_SetHint(SDL_HINT_VIDEODRIVER, chosen);
    // An animation that runs for ever must still let the screen blank and lock.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    draw_in_device_pixels();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) throw SdlError{"cannot open " + display_name(chosen)};
    mark_startup("video");

    const std::string driver = SDL_GetCurrentVideoDriver();
    // Where the window system draws a plain window surface without a GPU (X11's
    // shared-memory images, Windows' bitmaps) that is what starts fast and
    // costs little; a renderer would fall back to software OpenGL. Other
    // drivers (Wayland, macOS) draw a window only through SDL's accelerated
    // surface, which is what they get.
    const bool plain = driver == "x11" || driver == "windows" || driver == "offscreen" || driver == "dummy";
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, plain ? "0" : "1");
#ifdef SHORTSTROKE_X11
    if (driver == "x11") end_on_x_failures();
#endif
    // Key releases and the like reach no handler: not queueing them leaves
    // room in SDL's queue, and less to wade through, when input floods in.
    for (Uint32 type : {SDL_KEYUP, SDL_TEXTEDITING, SDL_MOUSEWHEEL, SDL_FINGERDOWN, SDL_FINGERUP, SDL_FINGERMOTION})
        SDL_EventState(type, SDL_IGNORE);
}

SdlVideo::~SdlVideo() { SDL_Quit(); }

}  // namespace app
