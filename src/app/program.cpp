/*
 * Opens the window, loads frames through its prepare from the given source or an owned one, then
 * animates, only when load returns true.
 */
#include "app/program.h"

#include <chrono>
#include <cstdlib>
#include <string_view>

#include "anim/loop.h"

namespace app {

Program::Program(WindowSystem system, FrameSource* source)
    : own_source_{source == nullptr ? std::make_unique<FrameSource>(false) : nullptr},
      source_{source != nullptr ? source : own_source_.get()},
      window_{open_window(system, state_)} {
    const char* hold = std::getenv("SHORTSTROKE_TEST_HOLD_LOADING");
    hold_loading_ = hold != nullptr && std::string_view{hold} == "1";
}

void Program::run() {
    if (load()) animate();
}

bool Program::load() {
    const auto prepare = [this](int slot) {
        // Holds before slot 1, after frame 0, looping while wait returns true.
        if (slot == 1 && hold_loading_)
            while (window_->wait(std::chrono::seconds{1})) {
            }
        return window_->prepare(slot, *source_);
    };
    return anim::load(frames_, prepare, *window_);
}

void Program::animate() {
    anim::SteadyClock clock;
    anim::run(state_, frames_, *window_, clock, window_->refresh());
}

}  // namespace app
