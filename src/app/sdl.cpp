#include "app/sdl.h"

#include "app/display_scale.h"
#include "app/startup_trace.h"
#include "app/x11_presenter.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace app {
namespace {

const char* env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// "the display :0", "the Wayland display wayland-0": what a failure to start names.
std::string display_name(const char* driver) {
    if (driver != nullptr && std::string_view{driver} == "wayland") {
        const char* name = env("WAYLAND_DISPLAY");
        return std::string{"the Wayland display "} + (name != nullptr ? name : "wayland-0");
    }
    const char* name = env("DISPLAY");
    return name != nullptr ? std::string{"the display "} + name : "the display";
}

#ifndef _WIN32
// True when the session offers a D-Bus: an address in the environment, or the
// per-user socket the bus library looks for without one.
bool session_bus_present() {
    if (env("DBUS_SESSION_BUS_ADDRESS") != nullptr) return true;
    const char* runtime = env("XDG_RUNTIME_DIR");
    struct stat st {};
    return runtime != nullptr && stat((std::string{runtime} + "/bus").c_str(), &st) == 0;
}
#endif

}  // namespace

SdlVideo::SdlVideo() {
    // The session bus, X's input method and the choice of window system are
    // Unix matters; Windows has one window system, which SDL finds itself.
#ifndef _WIN32
    // SDL asks the session bus about input methods and the screen saver. With
    // no bus the bus library would autolaunch one: a fork and exec at every
    // start (a daemon left behind where dbus-launch is installed), and a leak
    // in its failure path. An address that connects nowhere spares all that.
    if (!session_bus_present()) setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    // SDL opens X's input method in the locale the environment names. Under a
    // UTF-8 locale that reads the whole compose table: a quarter of the
    // start-up CPU and 0.4 MB kept. Every key the program answers to is plain
    // ASCII, which the C locale types just as well, and nothing else here
    // depends on the locale.
    setenv("LC_ALL", "C", 1);
#endif
    // Without a choice of ours SDL would fall back to a headless driver and
    // show the window to nobody; name the window system the session offers.
    // Where both are offered X11 is the cheaper without a GPU (see below).
    const char* chosen = env("SDL_VIDEODRIVER");
#ifndef _WIN32
    if (chosen == nullptr) {
        if (env("DISPLAY") != nullptr)
            chosen = "x11";
        else if (env("WAYLAND_DISPLAY") != nullptr)
            chosen = "wayland";
        else
            throw std::runtime_error{"cannot open the display: neither DISPLAY nor WAYLAND_DISPLAY is set"};
        SDL_SetHint(SDL_HINT_VIDEODRIVER, chosen);
    }
    // X's input method would also parse the locale's whole table of compose
    // sequences, none of which types a key the program answers to: most of the
    // input method's start-up time. (xkbcommon, on Wayland, cannot take
    // /dev/null for an empty table.)
    if (chosen != nullptr && std::string_view{chosen} == "x11") setenv("XCOMPOSEFILE", "/dev/null", 1);
#endif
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
