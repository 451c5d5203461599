#pragma once
// The program's window as a Wayland client of its own, without EGL: each
// frame a shared-memory buffer made once, put on screen by attaching it at the
// pace of the compositor's frame callbacks; the title bar the compositor's
// (xdg-decoration) where it offers one, else the window's own (title_bar.h);
// input from the seat (input.h).

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "anim/frames.h"
#include "anim/loop.h"
#include "anim/state.h"
#include "app/signals.h"
#include "app/wayland/shm_frames.h"
#include "app/wayland/input.h"
#include "app/wayland/title_bar.h"
#include "app/window.h"

struct wl_subcompositor;
struct xdg_wm_base;
struct xdg_wm_base_listener;
struct xdg_surface;
struct xdg_surface_listener;
struct xdg_toplevel;
struct xdg_toplevel_listener;
struct zxdg_decoration_manager_v1;
struct zxdg_toplevel_decoration_v1;
struct zxdg_toplevel_decoration_v1_listener;
struct wp_fractional_scale_manager_v1;
struct wp_fractional_scale_v1;
struct wp_fractional_scale_v1_listener;
struct wp_viewporter;
struct wp_viewport;

namespace app {

class WaylandWindow final : public Window {
public:
    // Connects to the compositor of WAYLAND_DISPLAY and makes the window,
    // which opens with its first frame; input writes `state`. Throws
    // std::runtime_error naming what failed. A signal while it waits for the
    // compositor leaves a window that only ends.
    explicit WaylandWindow(anim::AnimState& state);
    ~WaylandWindow() override;
    WaylandWindow(const WaylandWindow&) = delete;
    WaylandWindow& operator=(const WaylandWindow&) = delete;

    void show(const anim::Frame& frame) override;
    bool pump() override;
    bool wait(anim::Duration limit) override;
    anim::Duration refresh() const override;
    anim::Frame prepare(int slot, FrameSource& source) override;

private:
    struct Output {
        wl_output* output = nullptr;
        std::uint32_t name = 0;
        int scale = 1;
        int refresh_mhz = 0;  // of the current mode
        bool has_surface = false;
    };

    static const wl_registry_listener kRegistryListener;
    static const wl_output_listener kOutputListener;
    static const wl_surface_listener kSurfaceListener;
    static const wl_callback_listener kFrameListener;
    static const wp_fractional_scale_v1_listener kFractionalListener;
    static const xdg_wm_base_listener kWmBaseListener;
    static const xdg_surface_listener kXdgSurfaceListener;
    static const xdg_toplevel_listener kToplevelListener;
    static const zxdg_toplevel_decoration_v1_listener kDecorationListener;

    // The constructor's work; the destructor's, also for a constructor that fails.
    void open();
    void release();

    void global(wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version);
    void global_remove(std::uint32_t name);
    Output* output_of(wl_output* output);
    // Starts the input once the seat and the surface are both there.
    void start_input();
    // The largest `field` of the outputs the surface is on, else of all
    // outputs (before it is on any); 0 where there are none.
    int largest(int Output::*field) const;
    // Sends what is queued and waits for the compositor to have handled it;
    // false where a signal came first.
    bool roundtrip();
    void configure(std::uint32_t serial);
    // The title bar as the compositor wants it: the window's own (drawn at
    // the wanted scale, as active or not) or none.
    void update_title_bar();

    // The scale to draw at, in 120ths: the user's, else the compositor's
    // preferred fractional one (once it has configured the window), else the
    // largest output scale the surface is on (before it is on any, of all
    // outputs).
    int wanted_scale() const;
    // Notes a change of wanted_scale() after the buffers were made.
    void scale_changed();
    // A new, empty pool of buffers at the wanted scale, the cursor to match.
    void make_pool();
    // Makes the buffers afresh at the wanted scale, with the frames made so far.
    void remake();
    void apply_density();
    void map(int slot);
    void commit(int slot);

    // Sends what is queued, waits up to `timeout` for the compositor, a
    // signal or a key's repeat, and dispatches what came.
    void dispatch(std::optional<anim::Duration> timeout);
    // Sleeps until `until`, or a signal or a key's repeat, without reading
    // the compositor: what it sends meanwhile (a buffer's release, the frame
    // callback) is read at one wake-up afterwards.
    void sleep_unread(std::chrono::steady_clock::time_point until);
    [[noreturn]] void lost() const;
    // Whether anything asked to end the program: the close button, a signal, the input.
    bool ending() const;

    anim::AnimState& state_;
    std::string display_name_;
    EndSignals signals_;
    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_compositor* compositor_ = nullptr;
    wl_shm* shm_ = nullptr;
    wl_subcompositor* subcompositor_ = nullptr;
    xdg_wm_base* wm_base_ = nullptr;
    zxdg_decoration_manager_v1* decoration_manager_ = nullptr;
    wp_fractional_scale_manager_v1* fractional_manager_ = nullptr;
    wp_viewporter* viewporter_ = nullptr;
    std::vector<Output> outputs_;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> seat_;  // its global's name and version
    wl_surface* surface_ = nullptr;
    wp_fractional_scale_v1* fractional_ = nullptr;
    wp_viewport* viewport_ = nullptr;
    xdg_surface* xdg_surface_ = nullptr;
    xdg_toplevel* toplevel_ = nullptr;
    zxdg_toplevel_decoration_v1* decoration_ = nullptr;
    std::unique_ptr<TitleBar> bar_;  // the window's own, where the compositor draws none
    std::unique_ptr<WaylandInput> input_;
    std::unique_ptr<ShmFrames> frames_;
    FrameSource* source_ = nullptr;  // what the frames came from, for a change of scale

    std::optional<int> user_scale_;  // SHORTSTROKE_SCALE
    int preferred_120ths_ = 0;       // the compositor's fractional scale for the surface; 0 before it says
    bool rescale_ = false;           // the buffers are of another scale than the wanted one
    bool configured_ = false;        // the first configure came
    bool own_bar_ = true;            // the compositor draws no title bar (as it says in the decoration's configure)
    bool active_ = false;            // the window has the focus (the toplevel's last configure)
    bool mapped_ = false;
    wl_callback* frame_callback_ = nullptr;  // the last commit's, until the compositor calls it
    int committed_ = -1;                     // the slot last committed
    int pending_ = -1;                       // the slot to commit when the frame callback comes
    std::chrono::steady_clock::time_point committed_at_;  // of the last commit of a frame
    std::chrono::steady_clock::time_point loop_due_ = std::chrono::steady_clock::time_point::max();  // of the loop's last wait
    bool read_as_sent_ = false;    // what is being dispatched was read as it came, by a wait that ended for it
    bool callback_late_ = false;   // the last frame callback came after the loop's deadline
    bool whole_damage_ = true;               // the next commit replaces all of the picture (the first, a new scale)
    bool closed_ = false;  // the compositor asked to close
};

}  // namespace app
