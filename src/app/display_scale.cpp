#include "app/display_scale.h"

#include <SDL.h>

#include <cstdio>
#include <optional>
#include <string>

#include "app/scale.h"

#ifdef SHORTSTROKE_X11
#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include "app/x11_presenter.h"
#endif

namespace app {
namespace {

// SDL's reading of the environment: on Windows it sees what SDL_setenv set, where the C runtime's would not.
std::optional<std::string> env(const char* name) {
    const char* value = SDL_getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string{value};
}

void warn(const ScaleChoice& choice) {
    for (const std::string& line : choice.warnings) std::fprintf(stderr, "shortstroke: %s\n", line.c_str());
}

#ifdef SHORTSTROKE_X11
// The Xft.dpi resource as desktops set it (xrdb): from the resource string
// Xlib read off the root window when it connected, so it costs no request.
std::optional<std::string> xft_dpi(SDL_Window* window) {
    Display* display = x_display(window);
    const char* resources = display != nullptr ? XResourceManagerString(display) : nullptr;
    if (resources == nullptr) return std::nullopt;
    XrmInitialize();
    XrmDatabase db = XrmGetStringDatabase(resources);
    if (db == nullptr) return std::nullopt;
    std::optional<std::string> dpi;
    char* type = nullptr;
    XrmValue value{};
    if (XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr != nullptr) dpi = value.addr;
    XrmDestroyDatabase(db);
    return dpi;
}
#endif

}  // namespace

void draw_in_device_pixels() {
#ifdef _WIN32
    // Per monitor, so that a window moved to another monitor is told its DPI;
    // and SDL leaves sizes in pixels, which the program scales itself.
    SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
    SDL_SetHint(SDL_HINT_WINDOWS_DPI_SCALING, "0");
#endif
}

int desktop_scale([[maybe_unused]] SDL_Window* window) {
    ScaleSources from{env("SHORTSTROKE_SCALE"), std::nullopt, std::nullopt, std::nullopt};
#ifdef _WIN32
    float dpi = 0;
    const int display = SDL_GetWindowDisplayIndex(window);
    if (display >= 0 && SDL_GetDisplayDPI(display, nullptr, &dpi, nullptr) == 0) from.display_dpi = dpi;
#else
    from.gdk_scale = env("GDK_SCALE");
#ifdef SHORTSTROKE_X11
    // The resource is read only when nothing before it decides.
    if (choose_scale(from).source == ScaleSource::Default) from.xft_dpi = xft_dpi(window);
#endif
#endif
    const ScaleChoice choice = choose_scale(from);
    warn(choice);
    return choice.scale;
}

std::optional<int> user_scale() {
    const ScaleChoice choice = choose_scale({env("SHORTSTROKE_SCALE"), std::nullopt, std::nullopt, std::nullopt});
    warn(choice);
    if (choice.source != ScaleSource::User) return std::nullopt;
    return choice.scale;
}

}  // namespace app
