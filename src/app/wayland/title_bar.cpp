/*
 * Runs the window's own title bar as a desynchronised subsurface above the client area. show
 * redraws both looks into a fresh pool only when the scale's density changes, and attaches a look
 * only when it differs from the one committed last. press and release turn the left and right
 * buttons into a move, the window menu, minimising or closing; closing only sets a flag that the
 * window reads.
 */
#include "app/wayland/title_bar.h"

#include <wayland-client.h>

#include <cstdint>

#include "app/wayland/title_bar_image.h"
#include "viewporter-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace app {
namespace {

// These must match the numbers pointer_button gives the buttons.
constexpr int kLeft = 1, kRight = 3;  // as the input numbers the buttons

}  // namespace

TitleBar::TitleBar(wl_compositor* compositor, wl_subcompositor* subcompositor, wp_viewporter* viewporter,
                   wl_shm* shm, wl_surface* parent, xdg_toplevel* toplevel)
    : shm_{shm}, toplevel_{toplevel} {
    surface_ = wl_compositor_create_surface(compositor);
    subsurface_ = wl_subcompositor_get_subsurface(subcompositor, surface_, parent);
    // The negative y puts the bar above the parent's origin, and the window's geometry is widened
    // upward to match.
    wl_subsurface_set_position(subsurface_, 0, -kTitleBarHeight);
    // Its own commits take effect at once: a change of look needs no frame of the window's.
    wl_subsurface_set_desync(subsurface_);
    // With no viewport, show rounds fractional scales up to a whole one.
    if (viewporter != nullptr) viewport_ = wp_viewporter_get_viewport(viewporter, surface_);
}

TitleBar::~TitleBar() {
    // The buffers come from the pool, so they go before it.
    for (wl_buffer* b : buffers_)
        if (b != nullptr) wl_buffer_destroy(b);
    memory_.reset();
    if (viewport_ != nullptr) wp_viewport_destroy(viewport_);
    wl_subsurface_destroy(subsurface_);
    wl_surface_destroy(surface_);
}

void TitleBar::draw(int scale_120ths) {
    // The old buffers point into the old pool, so they are destroyed before the pool is replaced.
    for (wl_buffer*& b : buffers_) {
        if (b != nullptr) wl_buffer_destroy(b);
        b = nullptr;
    }
    memory_.reset();
    const Density d = density_for(scale_120ths, kTitleBarWidth, kTitleBarHeight);
    const int pitch = d.width * 4;
    const std::size_t size = static_cast<std::size_t>(pitch) * d.height;
    // One pool holds both looks: the inactive one at offset 0 and the active one at `size`.
    memory_ = std::make_unique<SharedMemory>(shm_, 2 * size, "the title bar");
    for (int active = 0; active < 2; ++active) {
        std::uint8_t* pixels = memory_->data() + active * size;
        draw_at(d, kTitleBarWidth, kTitleBarHeight, pixels, pitch,
                [&](std::uint8_t* out, int out_pitch, int scale) { draw_title_bar(out, out_pitch, scale, active); });
        buffers_[active] = wl_shm_pool_create_buffer(memory_->pool(), static_cast<std::int32_t>(active * size),
                                                     d.width, d.height, pitch, WL_SHM_FORMAT_XRGB8888);
    }
    apply_density(surface_, viewport_, d, kTitleBarWidth, kTitleBarHeight);
    scale_120ths_ = scale_120ths;
    // After a redraw the surface still holds a destroyed buffer, so the next show must attach even
    // when the look is unchanged.
    shown_.reset();
}

void TitleBar::show(int scale_120ths, bool active) {
    // Without a viewport a fractional scale is drawn at the whole one above it.
    if (viewport_ == nullptr && scale_120ths % kWholeScale != 0)
        scale_120ths = (scale_120ths / kWholeScale + 1) * kWholeScale;
    // Before the first draw scale_120ths_ is 0, and density_for(0) equals density_for(120), so the
    // zero test forces the first draw at scale 1.
    if (density_for(scale_120ths, kTitleBarWidth, kTitleBarHeight) !=
        density_for(scale_120ths_, kTitleBarWidth, kTitleBarHeight) || scale_120ths_ == 0)
        draw(scale_120ths);
    if (shown_ == active) return;
    wl_surface_attach(surface_, buffers_[active ? 1 : 0], 0, 0);
    wl_surface_damage_buffer(surface_, 0, 0, INT32_MAX, INT32_MAX);
    wl_surface_commit(surface_);
    shown_ = active;
}

void TitleBar::press(int button, wl_seat* seat, std::uint32_t serial, int x, int y) {
    if (button == kRight) {
        // Window geometry starts at the bar's top-left corner.
        xdg_toplevel_show_window_menu(toplevel_, seat, serial, x, y);
        return;
    }
    if (button != kLeft) return;
    // A press on the caption starts the compositor's move at once, while a press on a button is
    // only remembered.
    const BarPart part = bar_part(x);
    if (part == BarPart::Caption)
        xdg_toplevel_move(toplevel_, seat, serial);
    else
        pressed_ = part;
}

void TitleBar::release(int button, int x) {
    // A release with no remembered press, such as one after a press on the caption, does nothing.
    if (button != kLeft || !pressed_) return;
    // A button acts when the press and the release are both on it.
    const BarPart part = *pressed_;
    // The press is forgotten before the check, so a release away from the button cancels it.
    pressed_.reset();
    if (part != bar_part(x)) return;
    if (part == BarPart::Close)
        closing_ = true;
    else
        xdg_toplevel_set_minimized(toplevel_);
}

}  // namespace app
