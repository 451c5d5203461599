/*
 * Turns a compositor scale into a Density and draws the window's stored frames into wl_buffers
 * that share one pool. density_for picks the frame set, buffer scale and buffer size, and
 * apply_density gives these to a surface. draw_at draws straight into the buffer at a whole scale,
 * or at 2 into a scratch picture that is then resampled. ShmFrames::make draws a slot once, shows
 * it to FrameDamage and makes its buffer at the slot's offset; changed then gives the damage
 * between two buffers, cached for each pair.
 */
#include "app/wayland/shm_frames.h"

#include <wayland-client.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/pixels/pixels.h"
#include "control/layout.h"
#include "viewporter-client-protocol.h"

namespace app {
namespace {

using control::kClientHeight;
using control::kClientWidth;

}  // namespace

Density density_for(int scale_120ths, int logical_width, int logical_height) {
    // Whole scales and anything above 2 use a whole frame set: 240 gives 2, and 360 gives 3,
    // clamped to 2, for the compositor to enlarge. A scale of 180 falls through to the fractional
    // branch.
    if (scale_120ths % kWholeScale == 0 || scale_120ths > 2 * kWholeScale) {
        const int n = std::clamp(scale_120ths / kWholeScale, 1, 2);
        return {n, n, logical_width * n, logical_height * n, false};
    }
    // A fractional scale keeps buffer scale 1 and sizes the buffer by the scale. For example, 150
    // gives s = 1.25, so a logical width of 100 becomes lround(125.0) = 125 device pixels, which
    // the viewport shows at 100.
    const double s = static_cast<double>(scale_120ths) / kWholeScale;
    return {2, 1, static_cast<int>(std::lround(logical_width * s)), static_cast<int>(std::lround(logical_height * s)),
            true};
}

void apply_density(wl_surface* surface, wp_viewport* viewport, const Density& density, int logical_width,
                   int logical_height) {
    wl_surface_set_buffer_scale(surface, density.buffer_scale);
    // A destination of -1, -1 unsets the viewport's size, so a whole-scale buffer is sized by its
    // buffer scale alone.
    if (viewport == nullptr) return;
    if (density.viewport)
        wp_viewport_set_destination(viewport, logical_width, logical_height);
    else
        wp_viewport_set_destination(viewport, -1, -1);
}

void draw_at(const Density& density, int logical_width, int logical_height, std::uint8_t* pixels, int pitch,
             const Drawing& draw) {
    if (!density.viewport) return draw(pixels, pitch, density.frames);
    // The scratch picture is twice the logical size at 4 bytes a pixel, whatever the buffer's own
    // size.
    const int width = 2 * logical_width, height = 2 * logical_height, twice_pitch = width * 4;
    std::vector<std::uint8_t> twice(static_cast<std::size_t>(twice_pitch) * height);
    draw(twice.data(), twice_pitch, 2);
    resample(twice.data(), width, height, twice_pitch, pixels, density.width, density.height, pitch);
}

ShmFrames::ShmFrames(wl_shm* shm, const Density& density)
    : density_{density},
      memory_{shm, static_cast<std::size_t>(pitch()) * density.height * anim::kFrameCount, "the frames"},
      // Tiles of 16 logical pixels, more or less, at any density.
      damage_{16 * ((density.width + control::kClientWidth - 1) / control::kClientWidth)} {}

ShmFrames::~ShmFrames() {
    for (wl_buffer* b : buffers_)
        if (b != nullptr) wl_buffer_destroy(b);
}

std::uint8_t* ShmFrames::pixels(int slot) const {
    // Slots lie one after another, each taking pitch times height bytes; make gives the same
    // offset to the pool.
    return memory_.data() + static_cast<std::size_t>(slot) * pitch() * density_.height;
}

void draw_client(int slot, FrameSource& source, const Density& density, std::uint8_t* pixels, int pitch) {
    draw_at(density, kClientWidth, kClientHeight, pixels, pitch, [&](std::uint8_t* out, int out_pitch, int scale) {
        // The border, then the frame decoded where it shows.
        draw_client_border(out, out_pitch, scale);
        source.decode_into(slot, anim::PixelOrder::BGRX, scale, display_area(out, out_pitch, scale), out_pitch);
    });
}

void ShmFrames::make(int slot, FrameSource& source) {
    // A made slot's buffer may already be with the compositor, so it is never drawn again.
    if (made(slot)) return;
    std::uint8_t* out = pixels(slot);
    draw_client(slot, source, density_, out, pitch());
    // FrameDamage must see a slot's pixels before changed is asked about it.
    damage_.add(slot, out, density_.width, density_.height, pitch());
    buffers_[slot] = wl_shm_pool_create_buffer(memory_.pool(), static_cast<std::int32_t>(out - memory_.data()), density_.width,
                                               density_.height, pitch(), WL_SHM_FORMAT_XRGB8888);
}

const std::vector<PixelRect>& ShmFrames::changed(int from, int to) {
    // A pair with no earlier buffer (from is -1) or an unmade slot is not cached. Its result lands
    // in whole_, which the next such call overwrites.
    if (from < 0 || !made(from) || !made(to)) return whole_ = damage_.changed(from, to);
    auto& pair = changed_[from][to];
    if (!pair) pair = damage_.changed(from, to);
    return *pair;
}

}  // namespace app
