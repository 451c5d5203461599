#include "app/sdl.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace app {
namespace {

const char* env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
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
    // Without a choice of ours SDL would fall back to a headless driver and
    // show the window to nobody; name the window system the session offers.
    if (env("SDL_VIDEODRIVER") == nullptr) {
        if (env("DISPLAY") != nullptr)
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        else if (env("WAYLAND_DISPLAY") != nullptr)
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
        else
            throw std::runtime_error{"cannot open the display: neither DISPLAY nor WAYLAND_DISPLAY is set"};
    }
#endif
    // The plain window surface (shared-memory images on X11) starts fast and
    // costs little; a renderer would fall back to software OpenGL without a GPU.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        const char* display = env("DISPLAY");
        throw SdlError{std::string{"cannot open the display"} + (display ? std::string{" "} + display : "")};
    }
}

SdlVideo::~SdlVideo() { SDL_Quit(); }

}  // namespace app
