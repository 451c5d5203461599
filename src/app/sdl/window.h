#pragma once
// The program's one window through SDL (Windows): placement, its scale,
// opening it with its first frame, and taking in events. How its pixels reach
// the screen is its presenter's (app/presenter.h). It knows nothing of the
// animation but the frame it is given.

#include <SDL.h>

#include <memory>

#include "anim/frames.h"
#include "anim/loop.h"
#include "app/sdl/input.h"
#include "app/sdl/presenter.h"
#include "app/sdl/video.h"
#include "app/window.h"

namespace app {

class DesktopWindow final : public Window {
public:
    // Creates the window, which opens with its first frame; input writes
    // `state` the moment SDL takes it in. Throws SdlError naming what failed.
    explicit DesktopWindow(anim::AnimState& state);
    ~DesktopWindow() override;
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    void show(const anim::Frame& frame) override;
    bool pump() override;
    bool wait(anim::Duration limit) override;
    anim::Duration refresh() const override;
    anim::Frame prepare(int slot, FrameSource& source) override;

    SDL_Window* sdl() const { return window_.get(); }
    // Device pixels to a logical pixel of the layout, 1 or 2: the window,
    // its border and the frames it shows are that many times the layout's size.
    int scale() const { return scale_; }

private:
    // Decides the scale of the still hidden window and sizes it for it.
    void take_scale();
    // Shows the window, which opens hidden, with the current frame.
    void open();
    // Draws the whole window afresh with the current frame.
    void redraw();
    // Handles one queued event.
    void dispatch(const SDL_Event& e);
    // Handles what is queued, without asking the window system for more.
    bool dispatch_queued();
    bool visible() const;
    // Sees every event as SDL takes it in (see the constructor).
    static int filter(void* self, SDL_Event* e);
    void end();

    Input input_;
    WindowPtr window_;
    int scale_ = 1;
    std::unique_ptr<Presenter> presenter_;
    const anim::Frame* shown_ = nullptr;    // the frame on screen; none before the first
    const anim::Frame* current_ = nullptr;  // the frame last shown, drawn or not
    bool opened_ = false;                   // shown since its first frame (it opens hidden)
    bool ending_ = false;                   // the user asked to end the program; later input is ignored
    bool taken_in_ = false;                 // a wait took in events since the last frame was shown
};

}  // namespace app
