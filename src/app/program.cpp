#include "app/program.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>

#include "anim/loop.h"
#include "anim/stored_frames.h"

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
        if (slot == 1 && hold_loading_)
            while (window_.wait(std::chrono::seconds{1})) {
            }
        try {
            // At scale 1 the denser set is never read.
            const int scale = window_.scale();
            return anim::decode_frame(scale == 2 ? anim::stored_frame_2x(slot) : anim::stored_frame(slot),
                                      window_.pixel_order(), scale);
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
