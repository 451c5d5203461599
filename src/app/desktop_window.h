#pragma once
// The program's one window on the desktop: placement, the pixel layout frames
// are decoded into, the sunken border, putting a frame on screen, and taking
// in events. It knows nothing of the animation but the frame it is given.

#include <SDL.h>

#include <memory>

#include "anim/frames.h"
#include "anim/loop.h"
#include "app/input.h"
#include "app/sdl.h"
#include "app/window.h"

struct _XDisplay;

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
    // The layout of the window surface's pixels: frames decoded into it are shown by a plain copy.
    anim::PixelOrder pixel_order() const { return order_; }
    // Device pixels to a logical pixel of the layout, 1 or 2: the window,
    // its border and the frames it shows are that many times the layout's size.
    int scale() const { return scale_; }

private:
    // Decides the scale of the still hidden window and sizes it for it.
    void take_scale();
    SDL_Surface* surface();
    // Puts what changed in `rect` (everything, for null) on screen; 0 or SDL's error.
    int put_on_screen(const SDL_Rect* rect);
    void draw_border(SDL_Surface* s);
    // Copies the frame into the surface, without presenting it.
    void copy(const anim::Frame& frame);
    // Shows the window, which opens hidden, with the current frame.
    void open();
    // Presents the whole surface with the current frame on it.
    void redraw();
    // Presents the whole surface as it is; false where SDL has made it stale.
    bool present_whole();
    // Handles one queued event.
    void dispatch(const SDL_Event& e);
    bool visible() const;
    // Sees every event as SDL takes it in (see the constructor).
    static int filter(void* self, SDL_Event* e);
    void end();

    Input input_;
    WindowPtr window_;
    int scale_ = 1;
    _XDisplay* x_display_ = nullptr;        // the window's X connection, where it is on X11
    anim::PixelOrder order_;                // the window surface's pixel layout
    SDL_Surface* bordered_ = nullptr;       // the surface the border is drawn on
    const anim::Frame* shown_ = nullptr;    // the frame on that surface; none before the first
    const anim::Frame* current_ = nullptr;  // the frame last shown, drawn or not
    bool opened_ = false;                   // shown since its first frame (it opens hidden)
    unsigned long whole_from_ = 0;          // on X11, the request that last presented the whole window
    bool stale_exposure_ = false;           // SDL's next exposure report is of one drawn over already
    bool obscured_ = false;                 // the window lies fully under others (where the window system says so)
    bool ending_ = false;                   // the user asked to end the program; later input is ignored
};

}  // namespace app
