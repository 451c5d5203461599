#pragma once
// The title bar the window draws for itself where the compositor draws none:
// a subsurface above the client area, its pictures (active and inactive) in
// shared memory at the window's scale, and what a press on it does: move the
// window, open the compositor's window menu, minimise it, close it.

#include <cstdint>
#include <memory>
#include <optional>

#include "app/wayland/shared_memory.h"
#include "app/wayland/shm_frames.h"
#include "app/wayland/title_bar_image.h"

struct wl_buffer;
struct wl_compositor;
struct wl_seat;
struct wl_shm;
struct wl_subcompositor;
struct wl_subsurface;
struct wl_surface;
struct wp_viewport;
struct wp_viewporter;
struct xdg_toplevel;

namespace app {

class TitleBar {
public:
    // Over `parent`, the toplevel's surface; `viewporter` may be null (no
    // fractional scales then).
    TitleBar(wl_compositor* compositor, wl_subcompositor* subcompositor, wp_viewporter* viewporter, wl_shm* shm,
             wl_surface* parent, xdg_toplevel* toplevel);
    ~TitleBar();
    TitleBar(const TitleBar&) = delete;
    TitleBar& operator=(const TitleBar&) = delete;

    wl_surface* surface() const { return surface_; }
    // Shows the bar at `scale_120ths`, looking active or not; draws it anew
    // only for a new scale.
    void show(int scale_120ths, bool active);

    // A button pressed or released at logical (x, y) of the bar; `serial` is
    // the press's, which the compositor wants for a move or a menu.
    void press(int button, wl_seat* seat, std::uint32_t serial, int x, int y);
    void release(int button, int x);
    // Whether its close button was clicked.
    bool closing() const { return closing_; }

private:
    void draw(int scale_120ths);

    wl_shm* shm_;
    xdg_toplevel* toplevel_;
    wl_surface* surface_ = nullptr;
    wl_subsurface* subsurface_ = nullptr;
    wp_viewport* viewport_ = nullptr;
    std::unique_ptr<SharedMemory> memory_;
    wl_buffer* buffers_[2] = {};  // inactive, active
    int scale_120ths_ = 0;        // of the buffers; 0 before the first
    std::optional<bool> shown_;   // the look committed last
    std::optional<BarPart> pressed_;  // the button pressed with the left button, until released
    bool closing_ = false;
};

}  // namespace app
