#pragma once
// The SDL window on X11: its frames kept in the X server as pixmaps, each
// uploaded once, and shown by a copy inside the server, so that no pixel
// crosses the connection per frame. Also what the program asks of X11
// beyond what SDL does: failures end the program with one line, events
// selected for, a backlog of pointer movements kept compact, exposures
// already drawn over, and the wait between frames.

#include <SDL.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/presenter.h"

struct _XDisplay;

namespace app {

// From now on an X protocol error (the window destroyed by another client,
// say) or a lost connection to the X server ends the program with one line
// on stderr and status 1.
void end_on_x_failures();

// The window's visual as a person would name it ("depth 8, PseudoColor"),
// for a failure report; empty when the window is not on X11.
std::string describe_visual(SDL_Window* window);

// The window's X connection; null when the window is not on X11.
_XDisplay* x_display(SDL_Window* window);

class X11Presenter final : public Presenter {
public:
    // The presenter for a window on X11 whose screen keeps 32-bit TrueColor
    // pixels; null for any other window (SurfacePresenter takes those).
    static std::unique_ptr<X11Presenter> open(SDL_Window* window, int scale);
    ~X11Presenter() override;
    X11Presenter(const X11Presenter&) = delete;
    X11Presenter& operator=(const X11Presenter&) = delete;

    anim::Frame prepare(int slot, FrameSource& source, int scale) override;
    void draw(const anim::Frame& frame, bool whole) override;
    bool take(const SDL_Event& e) override;
    std::uint32_t time_of(const SDL_Event& e) override;
    bool covered() const override { return obscured_; }
    void wait(int ms) override;

private:
    X11Presenter(SDL_Window* window, _XDisplay* display, unsigned long x_window, void* visual, anim::PixelOrder order,
                 int scale, int depth);

    // The pixel value of a colour on this screen.
    unsigned long pixel(std::uint8_t r, std::uint8_t g, std::uint8_t b) const;
    void draw_border();
    // Changes which events the X server sends the window (see the .cpp).
    void adjust_events();

    SDL_Window* window_;
    _XDisplay* display_;
    unsigned long x_window_;
    void* visual_;  // the window's Visual
    anim::PixelOrder order_;
    int scale_;
    int depth_;
    void* gc_ = nullptr;  // the graphics context everything is drawn with
    std::array<unsigned long, anim::kFrameCount> pixmaps_{};  // one a frame, made by prepare()
    std::vector<std::uint8_t> scratch_;                       // where a frame is decoded on its way to the server
    bool obscured_ = false;                                   // the window lies fully under others
    unsigned long whole_from_ = 0;                            // the request that last drew the whole window
    bool stale_exposure_ = false;                             // SDL's next exposure report is of one drawn over already
    std::uint32_t press_time_ = 0;                            // the server's time of the last button press or release
    std::chrono::steady_clock::time_point pumped_{};          // when SDL last took in events
    static constexpr std::chrono::milliseconds kQuietPumpGap{100};

    // A run of pointer movements kept compact while it queues up (see the .cpp).
    struct Backlog;
    std::unique_ptr<Backlog> backlog_;
};

}  // namespace app
