#pragma once
// The program's window as an X11 client of its own, through XCB: each frame
// (with the border around it) uploaded once as a pixmap, and shown, or
// redrawn after an exposure, by one copy inside the server. Input comes from
// the connection's own queue, a batch at a time, each run of pointer
// movements folded to the ones the handlers need (control/motion_fold.h).
// While nobody can see the window (unmapped, minimised, on another desktop,
// fully covered) nothing is drawn and the program sleeps until input, a
// signal or a change of that comes.

#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "anim/frames.h"
#include "anim/loop.h"
#include "anim/state.h"
#include "app/pixels/pixels.h"
#include "app/signals.h"
#include "app/window.h"
#include "app/x11/keyboard.h"
#include "control/area_input.h"
#include "control/click_count.h"
#include "control/motion_fold.h"

namespace app {

class X11Window final : public Window {
public:
    // Connects to the X server of DISPLAY and makes the window, which opens
    // with its first frame; input writes `state`. Throws std::runtime_error
    // naming what failed.
    explicit X11Window(anim::AnimState& state);
    ~X11Window() override;
    X11Window(const X11Window&) = delete;
    X11Window& operator=(const X11Window&) = delete;

    void show(const anim::Frame& frame) override;
    bool pump() override;
    bool wait(anim::Duration limit) override;
    anim::Duration refresh() const override;
    anim::Frame prepare(int slot, FrameSource& source) override;

private:
    struct Atoms {
        xcb_atom_t protocols, delete_window, net_wm_name, utf8_string, net_wm_pid, net_wm_icon, net_wm_state,
            net_wm_state_hidden, settings_manager, settings;
    };

    // The visual the frames are shown on (format_, visual_, depth_), and the
    // colour map a window of it needs. Throws for a screen that cannot show them.
    xcb_colormap_t choose_visual_and_colormap();
    void create_window(xcb_colormap_t colormap);
    // What the window manager reads: caption, class, fixed size, icon, protocols.
    void describe_window();
    // What comes after the first frame is on its way: the keyboard, the
    // desktop's double-click time.
    void finish_start();
    struct Free {
        void operator()(xcb_generic_event_t* e) const { std::free(e); }
    };
    using Event = std::unique_ptr<xcb_generic_event_t, Free>;

    // Reads what the server has sent and handles it, a batch at a time.
    void take_in();
    void handle_batch(Event first);
    void handle(const xcb_generic_event_t& event);
    // A pointer event at the server's time `time`.
    void handle_pointer(const control::PointerEvent& e, xcb_timestamp_t time);
    void expose(int x, int y, int width, int height);
    void copy_frame(int slot, int x, int y, int width, int height);
    bool visible() const { return mapped_ && !obscured_ && !hidden_; }
    void read_hidden();
    // The connection broke: the server is gone.
    void check_connection() const;
    bool ending() const { return ending_ || signals_.caught(); }

    struct Disconnect {
        void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
    };
    xcb_connection_t* connection() const { return connection_.get(); }

    EndSignals signals_;
    std::string display_name_;
    // Everything the program makes in the server goes with it.
    std::unique_ptr<xcb_connection_t, Disconnect> connection_;
    int screen_number_ = 0;
    xcb_screen_t* screen_ = nullptr;
    Atoms atoms_{};
    xcb_visualid_t visual_ = 0;
    std::uint8_t depth_ = 0;
    PixelFormat format_;
    xcb_window_t window_ = 0;
    xcb_gcontext_t gc_ = 0;
    int scale_ = 1;
    int width_ = 0, height_ = 0;  // the client area, in device pixels; as the server last said
    bool placed_ = false;         // on a screen too small for it, placed at its top-left corner
    std::array<xcb_pixmap_t, anim::kFrameCount> pixmaps_{};
    std::vector<std::uint8_t> scratch_;    // a frame with its border, on its way to the server
    std::vector<std::uint8_t> converted_;  // the same in the screen's format, where that differs

    control::AreaInput input_;
    control::ClickCount clicks_;
    std::optional<X11Keyboard> keyboard_;

    int current_ = -1;       // the slot last shown, drawn or not
    bool mapped_ = false;    // the server says the window is mapped
    bool obscured_ = false;  // fully covered by other windows
    bool hidden_ = false;    // the window manager says it is hidden (minimised)
    bool fresh_ = false;     // a wait has just taken in everything the server sent
    bool ending_ = false;    // the user asked to end the program; later input is ignored
};

}  // namespace app
