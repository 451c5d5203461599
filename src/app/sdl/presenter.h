#pragma once
// How the SDL window's pixels reach the screen: the frames kept where showing
// one costs least, and the window system's own events the window needs to
// know of. On Windows they are copied into SDL's window surface
// (surface_presenter.h).

#include <SDL.h>

#include <cstdint>

#include "anim/frames.h"
#include "app/frame_source.h"

namespace app {

class Presenter {
public:
    virtual ~Presenter() = default;

    // The frame table's entry for stored frame `slot` at `scale`, made ready to show.
    virtual anim::Frame prepare(int slot, FrameSource& source, int scale) = 0;
    // Puts `frame` on screen in the display area; with `whole`, the rest of
    // the window too (its first showing, an exposure, a new size). Throws
    // SdlError where drawing fails.
    virtual void draw(const anim::Frame& frame, bool whole) = 0;
    // Sees every event as SDL takes it in, before the window does; true keeps
    // it from the window (it was the window system's alone, or is stale).
    virtual bool take(const SDL_Event&) { return false; }
    // The time of an input event by the window system's own millisecond clock
    // where it tells it, else by SDL's, when SDL took the event in.
    virtual std::uint32_t time_of(const SDL_Event& e) { return e.common.timestamp; }
    // Whether the window lies fully under others, where the window system says so.
    virtual bool covered() const { return false; }
    // Sleeps until an event comes or `ms` milliseconds have passed; takes what came in.
    virtual void wait(int ms) { SDL_WaitEventTimeout(nullptr, ms); }
};

}  // namespace app
