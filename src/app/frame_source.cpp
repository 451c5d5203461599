#include "app/frame_source.h"

#include <cstring>
#include <functional>
#include <span>
#include <string>

#include "anim/stored_frames.h"
#include "app/startup_trace.h"

namespace app {
namespace {

// 32-bit pixels with red in the high bits, stored little-endian: X11's
// TrueColor visuals, Wayland's XRGB8888 buffers, Windows' bitmaps.
constexpr anim::PixelOrder kLikelyOrder = anim::PixelOrder::BGRX;

// Runs `decode` on the stored picture of `slot` at `scale`, naming the slot
// if it is damaged. At scale 1 the denser set is never read.
void on_stored(int slot, int scale, const std::function<void(std::span<const std::uint8_t>)>& decode) {
    if (slot == 0) mark_startup("decoding");
    try {
        decode(scale == 2 ? anim::stored_frame_2x(slot) : anim::stored_frame(slot));
    } catch (const anim::FrameError& e) {
        throw anim::FrameError{"built-in frame " + std::to_string(slot) + " is damaged: " + e.what()};
    }
    if (slot == 0) mark_startup("decoded");
}

anim::Frame decode_stored(int slot, anim::PixelOrder order, int scale) {
    anim::Frame frame;
    on_stored(slot, scale, [&](auto jpeg) { frame = anim::decode_frame(jpeg, order, scale); });
    frame.slot = slot;
    return frame;
}

}  // namespace

FrameSource::FrameSource(bool decode_ahead) {
    if (decode_ahead) first_ = std::async(std::launch::async, decode_stored, 0, kLikelyOrder, 1);
}

anim::Frame FrameSource::decode(int slot, anim::PixelOrder order, int scale) {
    if (slot == 0 && first_.valid()) {
        anim::Frame frame = first_.get();
        if (frame.order == order && scale == 1) return frame;
    }
    return decode_stored(slot, order, scale);
}

void FrameSource::decode_into(int slot, anim::PixelOrder order, int scale, std::uint8_t* pixels, int pitch) {
    if (slot == 0 && first_.valid()) {
        const anim::Frame frame = first_.get();
        if (frame.order == order && scale == 1) {
            for (int y = 0; y < frame.height; ++y)
                std::memcpy(pixels + static_cast<std::ptrdiff_t>(y) * pitch,
                            frame.pixels.data() + static_cast<std::ptrdiff_t>(y) * frame.pitch(), frame.pitch());
            return;
        }
    }
    on_stored(slot, scale, [&](auto jpeg) { anim::decode_frame_into(jpeg, order, scale, pixels, pitch); });
}

}  // namespace app
