#include "app/program.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>

#include "anim/loop.h"
#include "anim/stored_frames.h"
#include "app/startup_trace.h"

namespace app {
namespace {

// 32-bit pixels with red in the high bits, stored little-endian: X11's
// TrueColor visuals, the accelerated surface on Wayland, Windows' bitmaps.
constexpr anim::PixelOrder kLikelyOrder = anim::PixelOrder::BGRX;

anim::Frame decode_stored(int slot, anim::PixelOrder order, int scale) {
    try {
        if (slot == 0) mark_startup("decoding");
        // At scale 1 the denser set is never read.
        anim::Frame frame = anim::decode_frame(scale == 2 ? anim::stored_frame_2x(slot) : anim::stored_frame(slot),
                                               order, scale);
        if (slot == 0) mark_startup("decoded");
        return frame;
    } catch (const anim::FrameError& e) {
        throw anim::FrameError{"built-in frame " + std::to_string(slot) + " is damaged: " + e.what()};
    }
}

}  // namespace

FirstFrame::FirstFrame() : decoded_{std::async(std::launch::async, decode_stored, 0, kLikelyOrder, 1)} {}

anim::Frame FirstFrame::take(anim::PixelOrder order, int scale) {
    anim::Frame frame = decoded_.get();
    return frame.order == order && scale == 1 ? frame : decode_stored(0, order, scale);
}

Program::Program(FirstFrame* first) : first_{first} {
    const char* hold = std::getenv("SHORTSTROKE_TEST_HOLD_LOADING");
    hold_loading_ = hold != nullptr && std::string_view{hold} == "1";
}

void Program::run() {
    if (load()) animate();
}

bool Program::load() {
    const auto decode = [this](int slot) {
        if (slot == 0 && first_ != nullptr) return first_->take(window_.pixel_order(), window_.scale());
        if (slot == 1 && hold_loading_)
            while (window_.wait(std::chrono::seconds{1})) {
            }
        return decode_stored(slot, window_.pixel_order(), window_.scale());
    };
    return anim::load(frames_, decode, window_);
}

void Program::animate() {
    anim::SteadyClock clock;
    anim::run(state_, frames_, window_, clock, window_.refresh());
}

}  // namespace app
