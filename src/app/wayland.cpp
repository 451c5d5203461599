#include "app/wayland.h"

#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_WAYLAND) && !defined(_WIN32)
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#endif

namespace app {

#if defined(SDL_VIDEO_DRIVER_WAYLAND) && !defined(_WIN32)

namespace {

// SDL has loaded the Wayland library; the program looks its function up
// there rather than linking the library, which would load it at every start,
// X11 or not.
int connection_error(wl_display* display) {
    void* library = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr) return 0;
    using GetError = int (*)(wl_display*);
    const auto get_error = reinterpret_cast<GetError>(dlsym(library, "wl_display_get_error"));
    const int error = get_error != nullptr ? get_error(display) : 0;
    dlclose(library);
    return error;
}

}  // namespace

void end_if_wayland_lost(SDL_Window* window) {
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    if (!SDL_GetWindowWMInfo(window, &wm) || wm.subsystem != SDL_SYSWM_WAYLAND || wm.info.wl.display == nullptr ||
        connection_error(wm.info.wl.display) == 0)
        return;
    const char* name = std::getenv("WAYLAND_DISPLAY");
    std::fprintf(stderr, "shortstroke: lost the connection to the Wayland display %s\n",
                 name != nullptr && *name != '\0' ? name : "wayland-0");
    std::fflush(stderr);
    // Nothing can be drawn or cleaned up through a failed connection.
    std::_Exit(1);
}

#else

void end_if_wayland_lost(SDL_Window*) {}

#endif

}  // namespace app
