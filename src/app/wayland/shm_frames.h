#pragma once
// The frames as a Wayland window shows them: each a wl_buffer of the whole
// client area (border and frame), drawn once into one shared-memory pool made
// for all eighteen, never written again once the compositor has seen it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "anim/state.h"
#include "app/pixels/pixels.h"
#include "app/frame_source.h"
#include "app/wayland/shared_memory.h"
#include "control/layout.h"

struct wl_buffer;
struct wl_shm;
struct wl_surface;
struct wp_viewport;

namespace app {

// A scale of 1 in Wayland's fractional units: scales are given in 120ths.
inline constexpr int kWholeScale = 120;

// How the client area's pixels meet the compositor at a scale given in
// 120ths (Wayland's fractional scales; 120 is 1, 240 is 2).
struct Density {
    int frames = 1;        // the frame set drawn from: 1 or 2
    int buffer_scale = 1;  // wl_surface.set_buffer_scale
    int width = 0;         // of each buffer, in device pixels
    int height = 0;
    bool viewport = false;  // a fractional scale: the buffer is shown at the logical size through a viewport

    bool operator==(const Density&) const = default;
};

// Whole scales use their frame set at that buffer scale (above 2: the 2x set,
// which the compositor enlarges); others a buffer of the surface's logical
// size (by default the client area's) times the scale, rounded, resampled
// from the 2x set.
Density density_for(int scale_120ths, int logical_width = control::kClientWidth,
                    int logical_height = control::kClientHeight);

// Has `surface` show buffers of `density` at its logical size
// `logical_width` x `logical_height`: the buffer scale, and the viewport's
// destination (`viewport` may be null where there are no fractional scales).
void apply_density(wl_surface* surface, wp_viewport* viewport, const Density& density, int logical_width,
                   int logical_height);

// A picture of `density` of a surface `logical_width` x `logical_height`:
// drawn by `draw` (pixels, pitch, scale 1 or 2) straight into `pixels` at a
// whole scale, else drawn at 2 and resampled to the buffer's size.
using Drawing = std::function<void(std::uint8_t* pixels, int pitch, int scale)>;
void draw_at(const Density& density, int logical_width, int logical_height, std::uint8_t* pixels, int pitch,
             const Drawing& draw);

// The client area with stored frame `slot` from `source` in it, as a buffer of
// `density` shows it: density.width x density.height BGRX pixels in rows
// `pitch` bytes apart.
void draw_client(int slot, FrameSource& source, const Density& density, std::uint8_t* pixels, int pitch);

class ShmFrames {
public:
    // The pool, sized for every frame at `density`. Throws std::runtime_error.
    ShmFrames(wl_shm* shm, const Density& density);
    ~ShmFrames();
    ShmFrames(const ShmFrames&) = delete;
    ShmFrames& operator=(const ShmFrames&) = delete;

    const Density& density() const { return density_; }
    // Draws frame `slot` from `source`, border and all, into a buffer of its
    // own (once: a slot made already is left alone).
    void make(int slot, FrameSource& source);
    bool made(int slot) const { return buffers_[slot] != nullptr; }
    wl_buffer* buffer(int slot) const { return buffers_[slot]; }
    // Where buffer `to` differs from buffer `from`, in buffer pixels; all of
    // it where `from` is none. Worked out once a pair, as the same few pairs
    // follow each other at every frame.
    const std::vector<PixelRect>& changed(int from, int to);

private:
    std::uint8_t* pixels(int slot) const;
    int pitch() const { return density_.width * 4; }

    Density density_;
    SharedMemory memory_;
    wl_buffer* buffers_[anim::kFrameCount] = {};
    FrameDamage damage_;
    std::vector<PixelRect> whole_;
    std::optional<std::vector<PixelRect>> changed_[anim::kFrameCount][anim::kFrameCount];  // of both made
};

}  // namespace app
