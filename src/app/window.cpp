/*
 * Opens the platform's window for the chosen system: Win32 on Windows, X11 elsewhere, and Wayland
 * in builds that have it. Any other choice throws.
 */
#include "app/window.h"

#include <stdexcept>

#ifdef _WIN32
#include "app/win32/win32.h"
#else
#include "app/x11/x11.h"
#endif
#ifdef SHORTSTROKE_WAYLAND
#include "app/wayland/wayland.h"
#endif

namespace app {

std::unique_ptr<Window> open_window(WindowSystem system, anim::AnimState& state) {
    switch (system) {
#ifdef _WIN32
    case WindowSystem::Other:
        return open_win32_window(state);
#else
    case WindowSystem::X11:
        return open_x11_window(state);
#endif
#ifdef SHORTSTROKE_WAYLAND
    case WindowSystem::Wayland:
        return open_wayland_window(state);
#endif
    // A system this build cannot open, such as X11 on Windows, lands here.
    default:
        throw std::runtime_error{"cannot open the display: neither DISPLAY nor WAYLAND_DISPLAY is set"};
    }
}

}  // namespace app
