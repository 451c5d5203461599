#pragma once
// The program's window as a Wayland client of its own, without SDL and
// without EGL: each frame a shared-memory buffer made once, put on screen by
// attaching it at the pace of the compositor's frame callbacks; the title bar
// drawn by libdecor; input from the seat (wayland_input.h).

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
#include "app/window.h"

struct libdecor;
struct libdecor_frame;
struct libdecor_frame_interface;
struct libdecor_configuration;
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
    // std::runtime_error naming what failed.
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
    static libdecor_frame_interface kDecorFrameInterface;

    void global(wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version);
    void global_remove(std::uint32_t name);
    Output* output_of(wl_output* output);
    // Starts the input once the seat and the surface are both there.
    void start_input();
    // The largest `field` of the outputs the surface is on, else of all
    // outputs (before it is on any); 0 where there are none.
    int largest(int Output::*field) const;
    void configure(libdecor_frame* frame, libdecor_configuration* configuration);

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
    wp_fractional_scale_manager_v1* fractional_manager_ = nullptr;
    wp_viewporter* viewporter_ = nullptr;
    std::vector<Output> outputs_;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> seat_;  // its global's name and version
    wl_surface* surface_ = nullptr;
    wp_fractional_scale_v1* fractional_ = nullptr;
    wp_viewport* viewport_ = nullptr;
    libdecor* decor_ = nullptr;
    libdecor_frame* frame_ = nullptr;
    std::unique_ptr<WaylandInput> input_;
    std::unique_ptr<ShmFrames> frames_;
    FrameSource* source_ = nullptr;  // what the frames came from, for a change of scale

    std::optional<int> user_scale_;  // SHORTSTROKE_SCALE
    int preferred_120ths_ = 0;       // the compositor's fractional scale for the surface; 0 before it says
    bool rescale_ = false;           // the buffers are of another scale than the wanted one
    bool configured_ = false;        // the first configure came
    bool mapped_ = false;
    wl_callback* frame_callback_ = nullptr;  // the last commit's, until the compositor calls it
    int committed_ = -1;                     // the slot last committed
    int pending_ = -1;                       // the slot to commit when the frame callback comes
    bool whole_damage_ = true;               // the next commit replaces all of the picture (the first, a new scale)
    std::string decor_error_;
    bool closed_ = false;  // the close button or the compositor asked to close
};

}  // namespace app
