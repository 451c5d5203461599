#pragma once
// The program's window as a Win32 program of its own: each frame (with the
// border around it) made once as a bitmap of the display's format, and shown,
// or repainted, with one BitBlt. Typed characters come from WM_CHAR, the
// double-click is Windows' own (CS_DBLCLKS), the density is the monitor's,
// followed when the window moves to another. Frames are held by a
// high-resolution waitable timer that input cuts short. While minimised
// nothing is drawn and the program sleeps until a message comes.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <array>
#include <cstdint>
#include <exception>
#include <optional>
#include <vector>

#include "anim/frames.h"
#include "anim/loop.h"
#include "anim/state.h"
#include "app/frame_source.h"
#include "app/window.h"
#include "control/area_input.h"

namespace app {

class Win32Window final : public Window {
public:
    // Makes the window, still hidden, at the size of its monitor's density;
    // it appears with its first frame. Input writes `state`. Throws
    // std::runtime_error naming what failed.
    explicit Win32Window(anim::AnimState& state);
    ~Win32Window() override;
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    void show(const anim::Frame& frame) override;
    bool pump() override;
    bool wait(anim::Duration limit) override;
    anim::Duration refresh() const override;
    anim::Frame prepare(int slot, FrameSource& source) override;

    HWND handle() const { return window_; }
    // Device pixels to a logical pixel of the layout, 1 or 2.
    int scale() const { return scale_; }

private:
    struct DeleteBitmap {
        void operator()(HBITMAP b) const { DeleteObject(b); }
    };
    using Bitmap = std::unique_ptr<std::remove_pointer_t<HBITMAP>, DeleteBitmap>;

    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);
    // Dispatches every message waiting, until an end request.
    void take_in();
    // A pointer button pressed (the `clicks`-th press of a multiple click) or,
    // with `clicks` 0, released at the message's client position.
    void button(int button, LPARAM at, int clicks);
    // The scale for a monitor of `dpi`: the user's where given.
    int scale_for(UINT dpi) const;
    // Sizes the window for the scale at `dpi`, its top-left corner at `at`
    // (where Windows placed it, or where it suggests for a new density).
    void fit(UINT dpi, POINT at);
    // Frame `slot` with its border, as a bitmap of the display's format.
    Bitmap make_frame(int slot);
    // Puts the current frame's part (x, y, width, height) of the client area on screen.
    void draw(int x, int y, int width, int height);
    void rethrow();

    anim::AnimState& state_;
    control::AreaInput input_;
    std::optional<int> user_scale_;  // SHORTSTROKE_SCALE, which overrides the density
    HWND window_ = nullptr;
    HDC window_dc_ = nullptr;    // the window's own (CS_OWNDC): taken once
    HDC frames_dc_ = nullptr;    // a memory DC that holds the frame being shown
    HGDIOBJ frames_dc_stock_ = nullptr;  // what it held at first, back in it before it goes
    HANDLE timer_ = nullptr;
    int scale_ = 1;
    FrameSource* source_ = nullptr;  // kept to make the frames again at another scale
    int prepared_ = 0;               // frames 0 .. prepared_ - 1 are made
    std::array<Bitmap, anim::kFrameCount> frames_;
    std::vector<std::uint8_t> scratch_;  // a frame with its border, on its way into its bitmap
    std::exception_ptr failure_;         // from a message handler, thrown once back in the loop

    int current_ = -1;        // the slot last shown, drawn or not
    bool minimised_ = false;  // nobody sees the window
    bool fresh_ = false;      // a wait ran to its deadline with nothing arriving
    bool ending_ = false;     // the user asked to end the program; later input is ignored
};

}  // namespace app
