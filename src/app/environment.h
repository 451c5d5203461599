#pragma once
// The process environment: the window system it offers, and every variable
// the program sets for itself, settled once before any thread starts.

namespace app {

// What the program's window opens on.
enum class WindowSystem {
    X11,
    Wayland,
    Other,    // a driver SDL_VIDEODRIVER names besides those two (the tests' offscreen one); Windows' own
    Nothing,  // nothing to open it on: neither DISPLAY nor WAYLAND_DISPLAY set, and no driver named
};

// SDL_VIDEODRIVER's choice where set; else X11 where DISPLAY is set (where
// both are, X11 is the cheaper without a GPU: sdl.cpp), else Wayland where
// WAYLAND_DISPLAY is. On Windows, its own window system.
WindowSystem choose_window_system();

// SDL's name for the video driver of X11 and Wayland; nullptr for the others.
const char* sdl_video_driver(WindowSystem system);

// Sets every environment variable the program changes, for a window on
// `system`. To be called first thing in main(), before any thread starts:
// glibc's setenv() may move the environment's array while another thread
// reads it (the decoding of frame 0 starts with TurboJPEG's own getenv()).
// Nothing else in the program writes the environment.
void settle_environment(WindowSystem system);

}  // namespace app
