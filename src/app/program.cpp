#include "app/program.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>

#include "anim/loop.h"
#include "anim/stored_frames.h"
#include "app/startup_trace.h"

namespace app {

Program::Program() {
    const char* hold = std::getenv("SHORTSTROKE_TEST_HOLD_LOADING");
    hold_loading_ = hold != nullptr && std::string_view{hold} == "1";
}

void Program::run() {
    if (load()) animate();
}

bool Program::load() {
    const auto decode = [this](int slot) {
        // Frame 1 is asked for once frame 0 is on screen.
        if (slot == 1) mark_startup("presented");
        if (slot == 1 && hold_loading_)
            while (window_.wait(std::chrono::seconds{1})) {
            }
        try {
            // At scale 1 the denser set is never read.
            const int scale = window_.scale();
            if (slot == 0) mark_startup("decoding");
            anim::Frame frame = anim::decode_frame(scale == 2 ? anim::stored_frame_2x(slot) : anim::stored_frame(slot),
                                                   window_.pixel_order(), scale);
            if (slot == 0) mark_startup("decoded");
            return frame;
        } catch (const anim::FrameError& e) {
            throw anim::FrameError{"built-in frame " + std::to_string(slot) + " is damaged: " + e.what()};
        }
    };
    return anim::load(frames_, decode, window_);
}

void Program::animate() {
    anim::SteadyClock clock;
    anim::run(state_, frames_, window_, clock, window_.refresh());
}

}  // namespace app
