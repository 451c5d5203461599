#pragma once
// Owners of SDL's resources, and SDL's failures as exceptions carrying its message.

#include <SDL.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "app/environment.h"

namespace app {

// What failed, with SDL's own reason: "cannot create the window: <reason>".
class SdlError : public std::runtime_error {
public:
    explicit SdlError(const std::string& what) : std::runtime_error{one_line(what + ": " + SDL_GetError())} {}

private:
    // SDL's reasons sometimes span lines; the program reports a failure in one.
    static std::string one_line(std::string s) {
        for (char& c : s)
            if (c == '\n' || c == '\r') c = ' ';
        return s;
    }
};

// SDL's video subsystem on that window system, for as long as the object
// lives; throws for WindowSystem::Nothing.
class SdlVideo {
public:
    explicit SdlVideo(WindowSystem system = choose_window_system());
    ~SdlVideo();
    SdlVideo(const SdlVideo&) = delete;
    SdlVideo& operator=(const SdlVideo&) = delete;
};

struct WindowDeleter {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
using WindowPtr = std::unique_ptr<SDL_Window, WindowDeleter>;

}  // namespace app
