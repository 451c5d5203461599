#include "app/wayland/window.h"

#include "app/wayland/wayland.h"

#include <poll.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "app/environment.h"
#include "app/startup_trace.h"
#include "control/layout.h"
#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace app {
namespace {

using control::kClientHeight;
using control::kClientWidth;

constexpr int kDefaultRefreshMhz = 60'000;
// How many refreshes the first frame is given to be shown before the others are made.
constexpr int kFirstFrameWait = 6;

// The versions whose requests and events are used here: the compositor's 4
// damages in buffer pixels; the output's 2 tells the scale.
constexpr std::uint32_t kCompositorVersion = 4;
constexpr std::uint32_t kOutputVersion = 2;

template <class T>
T* bind(wl_registry* registry, std::uint32_t name, const wl_interface& interface, std::uint32_t version,
        std::uint32_t wanted) {
    return static_cast<T*>(wl_registry_bind(registry, name, &interface, std::min(version, wanted)));
}

timespec to_timespec(anim::Duration d) {
    const auto ns = std::max<anim::Duration::rep>(d.count(), 0);
    return {static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

}  // namespace

// ------------------------------------------------------------ globals

const wl_registry_listener WaylandWindow::kRegistryListener = {
    .global =
        [](void* self, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
            static_cast<WaylandWindow*>(self)->global(registry, name, interface, version);
        },
    .global_remove = [](void* self, wl_registry*,
                        std::uint32_t name) { static_cast<WaylandWindow*>(self)->global_remove(name); },
};

const wl_output_listener WaylandWindow::kOutputListener = {
    .geometry = [](void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, const char*,
                   const char*, std::int32_t) {},
    .mode =
        [](void* self, wl_output* output, std::uint32_t flags, std::int32_t, std::int32_t, std::int32_t refresh) {
            Output* o = static_cast<WaylandWindow*>(self)->output_of(output);
            if (o != nullptr && (flags & WL_OUTPUT_MODE_CURRENT) != 0) o->refresh_mhz = refresh;
        },
    .done = [](void*, wl_output*) {},
    .scale =
        [](void* self, wl_output* output, std::int32_t factor) {
            auto& window = *static_cast<WaylandWindow*>(self);
            if (Output* o = window.output_of(output)) o->scale = std::max(factor, 1);
            window.scale_changed();
        },
    .name = [](void*, wl_output*, const char*) {},
    .description = [](void*, wl_output*, const char*) {},
};

void WaylandWindow::global(wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
    const std::string_view is{interface};
    if (is == wl_compositor_interface.name && compositor_ == nullptr) {
        compositor_ = bind<wl_compositor>(registry, name, wl_compositor_interface, version, kCompositorVersion);
    } else if (is == wl_shm_interface.name && shm_ == nullptr) {
        shm_ = bind<wl_shm>(registry, name, wl_shm_interface, version, 1);
    } else if (is == wp_fractional_scale_manager_v1_interface.name && fractional_manager_ == nullptr) {
        fractional_manager_ = bind<wp_fractional_scale_manager_v1>(
            registry, name, wp_fractional_scale_manager_v1_interface, version, 1);
    } else if (is == wl_subcompositor_interface.name && subcompositor_ == nullptr) {
        subcompositor_ = bind<wl_subcompositor>(registry, name, wl_subcompositor_interface, version, 1);
    } else if (is == xdg_wm_base_interface.name && wm_base_ == nullptr) {
        wm_base_ = bind<xdg_wm_base>(registry, name, xdg_wm_base_interface, version, 1);
        xdg_wm_base_add_listener(wm_base_, &kWmBaseListener, this);
    } else if (is == zxdg_decoration_manager_v1_interface.name && decoration_manager_ == nullptr) {
        decoration_manager_ =
            bind<zxdg_decoration_manager_v1>(registry, name, zxdg_decoration_manager_v1_interface, version, 1);
    } else if (is == wp_viewporter_interface.name && viewporter_ == nullptr) {
        viewporter_ = bind<wp_viewporter>(registry, name, wp_viewporter_interface, version, 1);
    } else if (is == wl_output_interface.name) {
        Output o;
        o.output = bind<wl_output>(registry, name, wl_output_interface, version, kOutputVersion);
        o.name = name;
        wl_output_add_listener(o.output, &kOutputListener, this);
        outputs_.push_back(o);
    } else if (is == wl_seat_interface.name && !seat_) {
        seat_ = std::pair{name, version};
        start_input();  // a seat that comes once the window is there
    }
}

void WaylandWindow::global_remove(std::uint32_t name) {
    const auto gone = std::find_if(outputs_.begin(), outputs_.end(), [&](const Output& o) { return o.name == name; });
    if (gone == outputs_.end()) return;
    wl_output_destroy(gone->output);
    outputs_.erase(gone);
    scale_changed();
}

void WaylandWindow::start_input() {
    if (seat_ && surface_ != nullptr && !input_)
        input_ = std::make_unique<WaylandInput>(state_, registry_, seat_->first, seat_->second, compositor_, surface_,
                                                shm_);
}

WaylandWindow::Output* WaylandWindow::output_of(wl_output* output) {
    for (Output& o : outputs_)
        if (o.output == output) return &o;
    return nullptr;
}

// ------------------------------------------------------------ the window

const wl_surface_listener WaylandWindow::kSurfaceListener = {
    .enter =
        [](void* self, wl_surface*, wl_output* output) {
            auto& window = *static_cast<WaylandWindow*>(self);
            if (Output* o = window.output_of(output)) o->has_surface = true;
            window.scale_changed();
        },
    .leave =
        [](void* self, wl_surface*, wl_output* output) {
            auto& window = *static_cast<WaylandWindow*>(self);
            if (Output* o = window.output_of(output)) o->has_surface = false;
            window.scale_changed();
        },
};

const wp_fractional_scale_v1_listener WaylandWindow::kFractionalListener = {
    .preferred_scale =
        [](void* self, wp_fractional_scale_v1*, std::uint32_t scale) {
            auto& window = *static_cast<WaylandWindow*>(self);
            window.preferred_120ths_ = static_cast<int>(scale);
            window.scale_changed();
        },
};

const xdg_wm_base_listener WaylandWindow::kWmBaseListener = {
    .ping = [](void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); },
};

const xdg_surface_listener WaylandWindow::kXdgSurfaceListener = {
    .configure = [](void* self, xdg_surface*,
                    std::uint32_t serial) { static_cast<WaylandWindow*>(self)->configure(serial); },
};

const xdg_toplevel_listener WaylandWindow::kToplevelListener = {
    // The size suggested is ignored: the window keeps its one size. Only
    // whether it is the active one counts, for the look of its own title bar.
    .configure =
        [](void* self, xdg_toplevel*, std::int32_t, std::int32_t, wl_array* states) {
            auto& window = *static_cast<WaylandWindow*>(self);
            window.active_ = false;
            const auto* state = static_cast<const std::uint32_t*>(states->data);
            for (std::size_t i = 0; i < states->size / sizeof *state; ++i)
                if (state[i] == XDG_TOPLEVEL_STATE_ACTIVATED) window.active_ = true;
        },
    .close = [](void* self, xdg_toplevel*) { static_cast<WaylandWindow*>(self)->closed_ = true; },
    .configure_bounds = [](void*, xdg_toplevel*, std::int32_t, std::int32_t) {},
    .wm_capabilities = [](void*, xdg_toplevel*, wl_array*) {},
};

const zxdg_toplevel_decoration_v1_listener WaylandWindow::kDecorationListener = {
    .configure =
        [](void* self, zxdg_toplevel_decoration_v1*, std::uint32_t mode) {
            static_cast<WaylandWindow*>(self)->own_bar_ = mode != ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE;
        },
};

WaylandWindow::WaylandWindow(anim::AnimState& state) : state_{state} {
    try {
        open();
    } catch (...) {
        release();
        throw;
    }
}

void WaylandWindow::open() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    display_name_ = name != nullptr && *name != '\0' ? name : "wayland-0";
    display_ = wl_display_connect(nullptr);
    if (display_ == nullptr)
        throw std::runtime_error{"cannot open the Wayland display " + display_name_ + ": " + std::strerror(errno)};
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &kRegistryListener, this);
    // The globals. A compositor that never answers is waited for only until
    // a signal comes.
    if (!roundtrip()) return;
    for (const auto& [global, what] : {std::pair<const void*, const char*>{compositor_, "wl_compositor"},
                                       {shm_, "wl_shm"},
                                       {subcompositor_, "wl_subcompositor"},
                                       {wm_base_, "xdg_wm_base"}})
        if (global == nullptr) throw std::runtime_error{"the Wayland display " + display_name_ + " offers no " + what};
    mark_startup("video");
    user_scale_ = app::user_scale();

    surface_ = wl_compositor_create_surface(compositor_);
    wl_surface_add_listener(surface_, &kSurfaceListener, this);
    if (fractional_manager_ != nullptr && viewporter_ != nullptr) {
        fractional_ = wp_fractional_scale_manager_v1_get_fractional_scale(fractional_manager_, surface_);
        wp_fractional_scale_v1_add_listener(fractional_, &kFractionalListener, this);
        viewport_ = wp_viewporter_get_viewport(viewporter_, surface_);
    }
    xdg_surface_ = xdg_wm_base_get_xdg_surface(wm_base_, surface_);
    xdg_surface_add_listener(xdg_surface_, &kXdgSurfaceListener, this);
    toplevel_ = xdg_surface_get_toplevel(xdg_surface_);
    xdg_toplevel_add_listener(toplevel_, &kToplevelListener, this);
    xdg_toplevel_set_title(toplevel_, control::kCaption);
    xdg_toplevel_set_app_id(toplevel_, "shortstroke");
    // The title bar: the compositor's where it draws them, else the window's own.
    if (decoration_manager_ != nullptr) {
        decoration_ = zxdg_decoration_manager_v1_get_toplevel_decoration(decoration_manager_, toplevel_);
        zxdg_toplevel_decoration_v1_add_listener(decoration_, &kDecorationListener, this);
        zxdg_toplevel_decoration_v1_set_mode(decoration_, ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
    }
    start_input();
    // A commit without a buffer asks the compositor to configure the window;
    // one round trip brings that and what the outputs say of themselves.
    wl_surface_commit(surface_);
    if (!roundtrip()) return;
    mark_startup("window");
}

WaylandWindow::~WaylandWindow() { release(); }

void WaylandWindow::release() {
    if (display_ == nullptr) return;
    input_.reset();
    bar_.reset();
    frames_.reset();
    if (frame_callback_ != nullptr) wl_callback_destroy(frame_callback_);
    if (decoration_ != nullptr) zxdg_toplevel_decoration_v1_destroy(decoration_);
    if (toplevel_ != nullptr) xdg_toplevel_destroy(toplevel_);
    if (xdg_surface_ != nullptr) xdg_surface_destroy(xdg_surface_);
    if (viewport_ != nullptr) wp_viewport_destroy(viewport_);
    if (fractional_ != nullptr) wp_fractional_scale_v1_destroy(fractional_);
    if (surface_ != nullptr) wl_surface_destroy(surface_);
    for (const Output& o : outputs_) wl_output_destroy(o.output);
    if (decoration_manager_ != nullptr) zxdg_decoration_manager_v1_destroy(decoration_manager_);
    if (wm_base_ != nullptr) xdg_wm_base_destroy(wm_base_);
    if (subcompositor_ != nullptr) wl_subcompositor_destroy(subcompositor_);
    if (viewporter_ != nullptr) wp_viewporter_destroy(viewporter_);
    if (fractional_manager_ != nullptr) wp_fractional_scale_manager_v1_destroy(fractional_manager_);
    if (shm_ != nullptr) wl_shm_destroy(shm_);
    if (compositor_ != nullptr) wl_compositor_destroy(compositor_);
    if (registry_ != nullptr) wl_registry_destroy(registry_);
    wl_display_disconnect(display_);
    display_ = nullptr;
}

bool WaylandWindow::roundtrip() {
    bool done = false;
    static const wl_callback_listener kDone = {
        .done = [](void* flag, wl_callback*, std::uint32_t) { *static_cast<bool*>(flag) = true; }};
    wl_callback* sync = wl_display_sync(display_);
    wl_callback_add_listener(sync, &kDone, &done);
    while (!done && !ending()) dispatch(std::nullopt);
    wl_callback_destroy(sync);
    return done;
}

void WaylandWindow::configure(std::uint32_t serial) {
    xdg_surface_ack_configure(xdg_surface_, serial);
    configured_ = true;
    update_title_bar();
    scale_changed();
    // The acknowledgement takes effect with the next commit: at once, in case
    // the animation is stopped and makes none.
    if (mapped_) wl_surface_commit(surface_);
}

void WaylandWindow::update_title_bar() {
    if (!own_bar_) {
        bar_.reset();
    } else if (!bar_) {
        bar_ = std::make_unique<TitleBar>(compositor_, subcompositor_, viewporter_, shm_, surface_, toplevel_);
    }
    if (input_) input_->set_title_bar(bar_.get());
    // The window's geometry (and so its one size) takes in the bar of its
    // own, which has no shadow.
    const int bar = bar_ ? kTitleBarHeight : 0;
    xdg_surface_set_window_geometry(xdg_surface_, 0, -bar, kClientWidth, kClientHeight + bar);
    xdg_toplevel_set_min_size(toplevel_, kClientWidth, kClientHeight + bar);
    xdg_toplevel_set_max_size(toplevel_, kClientWidth, kClientHeight + bar);
    if (bar_) bar_->show(wanted_scale(), active_);
}

// ------------------------------------------------------------ the scale

int WaylandWindow::wanted_scale() const {
    if (user_scale_) return *user_scale_ * kWholeScale;
    // A preferred scale said before the compositor has placed the window may
    // be a placeholder (KWin's 1): it counts from the first configure on.
    if (fractional_ != nullptr && preferred_120ths_ > 0 && configured_) return preferred_120ths_;
    return std::max(largest(&Output::scale), 1) * kWholeScale;
}

int WaylandWindow::largest(int Output::*field) const {
    int on = 0, any = 0;
    for (const Output& o : outputs_) {
        any = std::max(any, o.*field);
        if (o.has_surface) on = std::max(on, o.*field);
    }
    return on > 0 ? on : any;
}

void WaylandWindow::scale_changed() {
    if (frames_ && density_for(wanted_scale()) != frames_->density()) rescale_ = true;
}

void WaylandWindow::remake() {
    rescale_ = false;
    if (bar_) bar_->show(wanted_scale(), active_);
    const std::unique_ptr<ShmFrames> old = std::move(frames_);
    make_pool();
    for (int slot = 0; slot < anim::kFrameCount; ++slot)
        if (old->made(slot)) frames_->make(slot, *source_);
    if (!mapped_) return;
    // The frame on screen again, in the new buffers (the old ones go with their pool).
    apply_density();
    const int shown = pending_ >= 0 ? pending_ : committed_;
    pending_ = -1;
    if (frame_callback_ != nullptr) wl_callback_destroy(frame_callback_);
    frame_callback_ = nullptr;
    whole_damage_ = true;
    commit(shown);
}

void WaylandWindow::make_pool() {
    frames_ = std::make_unique<ShmFrames>(shm_, density_for(wanted_scale()));
    if (input_) input_->set_cursor_scale(frames_->density().frames);
}

void WaylandWindow::apply_density() {
    app::apply_density(surface_, viewport_, frames_->density(), kClientWidth, kClientHeight);
}

// ------------------------------------------------------------ frames

anim::Frame WaylandWindow::prepare(int slot, FrameSource& source) {
    source_ = &source;
    // Nothing to make for a window that only ends (a signal came while it opened).
    if (ending() && !frames_) return {};
    if (!frames_) {
        make_pool();
        mark_startup("surface");
    } else if (rescale_) {
        remake();
    }
    frames_->make(slot, source);
    anim::Frame frame;
    frame.order = anim::PixelOrder::BGRX;
    frame.width = anim::kFrameWidth * frames_->density().frames;
    frame.height = anim::kFrameHeight * frames_->density().frames;
    frame.slot = slot;
    return frame;
}

const wl_callback_listener WaylandWindow::kFrameListener = {
    .done =
        [](void* self, wl_callback* callback, std::uint32_t) {
            auto& window = *static_cast<WaylandWindow*>(self);
            wl_callback_destroy(callback);
            window.frame_callback_ = nullptr;
            // Read as it came (a wait on the socket ended for it) and after
            // the loop's deadline: the compositor calls back later in the
            // refresh than the loop's deadlines come.
            window.callback_late_ =
                window.read_as_sent_ && std::chrono::steady_clock::now() >= window.loop_due_;
            const int next = window.pending_;
            window.pending_ = -1;
            if (next >= 0) window.commit(next);
        },
};

void WaylandWindow::show(const anim::Frame& frame) {
    if (ending()) return;
    if (!mapped_) return map(frame.slot);
    if (rescale_) remake();
    // The compositor has not yet shown the last commit: this frame goes in
    // when it has, in place of any other waiting (never more than one queued).
    if (frame_callback_ != nullptr) {
        pending_ = frame.slot == committed_ ? -1 : frame.slot;
        return;
    }
    if (frame.slot != committed_) commit(frame.slot);
}

void WaylandWindow::map(int slot) {
    // The window appears with its first frame, committed once the compositor
    // has configured it (asked for as the window was made).
    while (!configured_ && !ending()) dispatch(std::nullopt);
    if (ending()) return;
    mark_startup("mapped");
    // At the scale the compositor now says, if it differs from the outputs'.
    if (rescale_) remake();
    mapped_ = true;
    apply_density();
    commit(slot);
    if (wl_display_flush(display_) < 0 && errno != EAGAIN) lost();
    mark_startup("presented");
    // The compositor shows the first frame sooner with the machine to
    // itself: the other frames are decoded once it has, or after a few
    // refreshes where it shows nothing (the window is hidden).
    const auto until = committed_at_ + kFirstFrameWait * refresh();
    for (auto now = committed_at_; frame_callback_ != nullptr && !ending() && now < until;
         now = std::chrono::steady_clock::now())
        dispatch(until - now);
    mark_startup("shown");
}

void WaylandWindow::commit(int slot) {
    wl_surface_attach(surface_, frames_->buffer(slot), 0, 0);
    if (wl_surface_get_version(surface_) < WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION) {
        wl_surface_damage(surface_, 0, 0, INT32_MAX, INT32_MAX);
    } else if (whole_damage_) {
        wl_surface_damage_buffer(surface_, 0, 0, INT32_MAX, INT32_MAX);
    } else {
        // Only what differs from the buffer on screen: the compositor
        // repaints that alone, about half of the window.
        for (const PixelRect& r : frames_->changed(committed_, slot))
            wl_surface_damage_buffer(surface_, r.x, r.y, r.w, r.h);
    }
    whole_damage_ = false;
    frame_callback_ = wl_surface_frame(surface_);
    wl_callback_add_listener(frame_callback_, &kFrameListener, this);
    wl_surface_commit(surface_);
    committed_ = slot;
    committed_at_ = std::chrono::steady_clock::now();
}

// ------------------------------------------------------------ events

anim::Duration WaylandWindow::refresh() const {
    const int largest_mhz = largest(&Output::refresh_mhz);
    const int mhz = largest_mhz > 0 ? largest_mhz : kDefaultRefreshMhz;
    return std::chrono::duration_cast<anim::Duration>(std::chrono::duration<double>(1000.0 / mhz));
}

bool WaylandWindow::ending() const {
    return closed_ || signals_.caught() || (input_ && input_->ending()) || (bar_ && bar_->closing());
}

bool WaylandWindow::pump() {
    if (ending()) return false;
    dispatch(anim::Duration::zero());
    return !ending();
}

bool WaylandWindow::wait(anim::Duration limit) {
    if (ending()) return false;
    const auto now = std::chrono::steady_clock::now();
    const auto due = now + limit;
    loop_due_ = due;
    if (frame_callback_ != nullptr) {
        const anim::Duration period = refresh();
        // What the compositor sends back for a commit (its frame callback, a
        // buffer's release) is read at one wake-up. A frame that waits for
        // the callback (the compositor late, or hidden: then none comes) is
        // shown when it comes, and so is the next one at full pace where the
        // last callback came after the loop's deadline. Else at full pace the
        // loop's own deadline reads it, through its pump. At a slower pace it
        // is half a refresh after the callback is due, and the compositor is
        // read as it sends from then on. Input waits two refreshes at most.
        const bool full_pace = due <= committed_at_ + 2 * period;
        if (pending_ >= 0 || (full_pace && callback_late_)) {
            dispatch(std::nullopt);
            return !ending();
        }
        if (full_pace) {
            sleep_unread(due);
            return !ending();
        }
        if (const auto read_at = committed_at_ + period + period / 2; now < read_at) {
            sleep_unread(read_at);
            if (!ending()) dispatch(anim::Duration::zero());
            return !ending();
        }
    }
    dispatch(limit);
    return !ending();
}

void WaylandWindow::sleep_unread(std::chrono::steady_clock::time_point until) {
    if (wl_display_flush(display_) < 0 && errno != EAGAIN) lost();
    if (const auto repeat = input_ ? input_->repeat_due() : std::nullopt) until = std::min(until, *repeat);
    const auto now = std::chrono::steady_clock::now();
    if (until <= now) return;
    pollfd fd{signals_.fd(), POLLIN, 0};
    const timespec limit = to_timespec(until - now);
    ppoll(&fd, 1, &limit, nullptr);
}

void WaylandWindow::dispatch(std::optional<anim::Duration> timeout) {
    // Events already read (by a roundtrip, say) first; then what was queued goes out.
    read_as_sent_ = false;
    while (wl_display_prepare_read(display_) != 0)
        if (wl_display_dispatch_pending(display_) < 0) lost();
    bool unsent = false;
    if (wl_display_flush(display_) < 0) {
        unsent = errno == EAGAIN;  // the socket is full: sent once it takes more
        if (!unsent) {
            wl_display_cancel_read(display_);
            lost();
        }
    }
    // A held key's next repeat ends the wait as well.
    const auto now = std::chrono::steady_clock::now();
    if (const auto repeat = input_ ? input_->repeat_due() : std::nullopt) {
        const anim::Duration until = std::max<anim::Duration>(*repeat - now, anim::Duration::zero());
        timeout = timeout ? std::min(*timeout, until) : until;
    }
    if (timeout && *timeout <= anim::Duration::zero()) {
        // Nothing to wait for: a read that finds nothing costs one call, a
        // poll first would cost two.
        if (wl_display_read_events(display_) < 0) lost();
    } else {
        pollfd fds[] = {{wl_display_get_fd(display_), static_cast<short>(POLLIN | (unsent ? POLLOUT : 0)), 0},
                        {signals_.fd(), POLLIN, 0}};
        const timespec limit = to_timespec(timeout.value_or(anim::Duration::zero()));
        const int ready = ppoll(fds, 2, timeout ? &limit : nullptr, nullptr);
        if (ready > 0 && (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) != 0) {
            read_as_sent_ = true;
            if (wl_display_read_events(display_) < 0) lost();
        } else {
            wl_display_cancel_read(display_);
        }
    }
    if (wl_display_dispatch_pending(display_) < 0) lost();
    if (input_) input_->repeat_keys();
    // What the events made (a frame committed on a frame callback) goes out now.
    if (wl_display_flush(display_) < 0 && errno != EAGAIN) lost();
}

void WaylandWindow::lost() const {
    std::fprintf(stderr, "shortstroke: lost the connection to the Wayland display %s\n", display_name_.c_str());
    std::fflush(stderr);
    // Nothing can be drawn or cleaned up through a failed connection, as on X11.
    std::_Exit(1);
}

std::unique_ptr<Window> open_wayland_window(anim::AnimState& state) { return std::make_unique<WaylandWindow>(state); }

}  // namespace app
