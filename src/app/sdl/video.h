#pragma once
// Owners of SDL's resources, and SDL's failures as exceptions carrying its message.

#include <SDL.h>

#include <memory>
#include <stdexcept>
#include <string>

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

// SDL's video subsystem (Windows'), for as long as the object lives.
class SdlVideo {
public:
    SdlVideo();
    ~SdlVideo();
    SdlVideo(const SdlVideo&) = delete;
    SdlVideo& operator=(const SdlVideo&) = delete;
};

struct WindowDeleter {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
using WindowPtr = std::unique_ptr<SDL_Window, WindowDeleter>;

// Gives the window the program's icon. A failure leaves the default icon: the
// program works the same without it.
void set_window_icon(SDL_Window* window);

}  // namespace app
