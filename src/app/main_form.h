#pragma once
// The program's one window: the display area that shows the frames, the
// animation state its handlers write, and the frame table.

#include <SDL.h>

#include "anim/frames.h"
#include "anim/loop.h"
#include "anim/state.h"
#include "app/input.h"
#include "app/sdl.h"

namespace app {

class MainForm final : public anim::View {
public:
    // Creates and shows the window; throws SdlError naming what failed.
    MainForm();
    ~MainForm() override;
    MainForm(const MainForm&) = delete;
    MainForm& operator=(const MainForm&) = delete;

    // Fills the frame table and runs the animation until the user ends the program.
    void activate();

    // The two halves of activate(), apart for tests: load() returns false when
    // the user ended the program while frames were loading.
    bool load();
    void run();

    void show(const anim::Frame& frame) override;
    bool pump() override;
    bool wait(anim::Duration limit) override;

    SDL_Window* window() const { return window_.get(); }
    anim::AnimState& state() { return state_; }
    const anim::FrameTable& pic() const { return pic_; }

private:
    SDL_Surface* surface();
    void draw_border(SDL_Surface* s);
    // Copies the frame into the surface, without presenting it.
    void copy(const anim::Frame& frame);
    // Presents the whole surface with the current frame on it.
    void redraw();
    // Handles one event; false when it ends the program.
    bool dispatch(const SDL_Event& e);
    bool visible() const;
    // Sees every event as SDL takes it in (see the constructor).
    static int filter(void* self, SDL_Event* e);

    WindowPtr window_;
    anim::AnimState state_;
    anim::FrameTable pic_;
    Input input_{state_};
    anim::PixelOrder order_;           // the window surface's pixel layout, frames are decoded into it
    SDL_Surface* bordered_ = nullptr;  // the surface the border is drawn on
    const anim::Frame* shown_ = nullptr;  // the frame on that surface; none before the first
    const anim::Frame* current_ = nullptr;  // the frame the loop last showed, drawn or not
    bool obscured_ = false;  // the window lies fully under others (where the window system says so)
    bool ending_ = false;  // a handler asked to end the program; later input is ignored
};

}  // namespace app
