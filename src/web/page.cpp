// The program as a web page: the browser's edge over the desktop's core. The
// page's script (page.js) hands DOM events and animation-frame callbacks to
// the functions at the end of this file; what they set off is the same C++
// as on the desktop: the input translation, the handlers, the loading order,
// the stepping rules and the pacing.

#include <emscripten/emscripten.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "anim/frames.h"
#include "anim/loop.h"
#include "anim/state.h"
#include "anim/stored_frames.h"
#include "control/area_input.h"
#include "control/handlers.h"
#include "control/layout.h"
#include "control/status.h"
#include "control/touch_drag.h"

namespace {

using anim::Duration;
using anim::Instant;
using namespace std::chrono_literals;

// The canvas's pixels in the order ImageData takes them: the face colour, the
// sunken edge and the frame at the display area's origin, as the desktop's
// window surface holds them.
class Surface {
public:
    static constexpr int kPitch = control::kClientWidth * 4;

    Surface() : pixels_(std::size_t{kPitch} * control::kClientHeight) {
        fill({0, 0, control::kClientWidth, control::kClientHeight, control::kFace});
        for (const control::EdgeStrip& e : control::kSunkenEdge) fill(e);
    }

    void copy(const anim::Frame& frame) {
        std::uint8_t* to = pixels_.data() + control::kAreaY * kPitch + control::kAreaX * 4;
        for (int y = 0; y < anim::kFrameHeight; ++y)
            std::memcpy(to + y * kPitch, frame.pixels.data() + y * frame.pitch(), frame.pitch());
    }

    const std::uint8_t* data() const { return pixels_.data(); }

private:
    void fill(const control::EdgeStrip& e) {
        for (int y = std::max(e.y, 0); y < std::min(e.y + e.h, control::kClientHeight); ++y)
            for (int x = std::max(e.x, 0); x < std::min(e.x + e.w, control::kClientWidth); ++x) {
                std::uint8_t* p = pixels_.data() + y * kPitch + x * 4;
                p[0] = e.colour.r;
                p[1] = e.colour.g;
                p[2] = e.colour.b;
                p[3] = 255;
            }
    }

    std::vector<std::uint8_t> pixels_;
};

// One run of the program, from loading to its end; starting again makes a new one.
class Program {
public:
    // Frame 0 is decoded and on the surface at once: the page shows it with
    // the display, before the first animation-frame callback. A `still` start
    // stays on it until a run command, for people who ask for less motion.
    explicit Program(bool still)
        : still_{still},
          // RGBX with its fourth byte 255 is ImageData's opaque RGBA.
          loading_{pic_, [](int slot) { return anim::decode_frame(anim::stored_frame(slot), anim::PixelOrder::RGBX); }} {
        show(pic_[loading_.next()]);
    }

    // One animation-frame callback, with its time stamp in milliseconds.
    // True when the surface holds a new frame to put on the canvas.
    bool frame(double now_ms) {
        if (ended_) return false;
        const Instant now = instant(now_ms);
        if (!animation_) {
            // The other frames one per callback: the browser handles input
            // between them, as the desktop pumps events between frames.
            measure_refresh(now);
            if (loading_.next() >= 0) return false;
            animation_.emplace(state_, pic_, refresh_, now);
            if (still_) state_.command = anim::Command::Stopped;
            due_ = now;
        }
        // Callbacks come once a refresh, a little before or after a deadline
        // rather than on it: one within a quarter refresh counts as reached,
        // or at full pace every other callback would miss its frame.
        if (now < due_ - refresh_ / 4) return false;
        const bool drawn = show(animation_->next());
        due_ = animation_->due_after(now);
        return drawn;
    }

    // How long the page may go without animation-frame callbacks: until two
    // refreshes before the next deadline, so that a late timer still meets
    // it, and at most a second. None while loading. A running animation so
    // costs no more than the desktop's, which sleeps between frames too.
    double sleep_ms(double now_ms) const {
        if (!animation_ || ended_) return 0;
        const Duration left = due_ - instant(now_ms);
        if (left <= 2 * refresh_) return 0;
        return std::chrono::duration<double, std::milli>(std::min<Duration>(left - 2 * refresh_, 1s)).count();
    }

    const std::uint8_t* pixels() const { return surface_.data(); }

    // Each input returns whether the program has ended; once it has, input is ignored.
    bool key(std::uint32_t code) { return ended_ || outcome(input_.character(code)); }
    bool move(int x, int y) {
        if (!ended_) input_.motion(x, y);
        return ended_;
    }
    bool down(int button, int x, int y, int clicks) {
        return ended_ || outcome(input_.button_down(button, x, y, clicks));
    }
    bool up(int button, int x, int y) {
        if (!ended_) input_.button_up(button, x, y);
        return ended_;
    }

    // A finger, in CSS pixels from the display's corner (control/touch_drag.h).
    bool touch_down(double x, double y, double shown_width) {
        if (!ended_) touch_.down(x, y, shown_width);
        return ended_;
    }
    bool touch_move(double x, double y) {
        if (!ended_) touch_.move(x, y);
        return ended_;
    }
    bool touch_up(bool cancelled) {
        if (!ended_) touch_.up(cancelled);
        return ended_;
    }
    // Before each callback's frame: the next step a drag owes.
    void feed() {
        if (!ended_) touch_.feed();
    }

    // Bits 0-1 the run (0 stopped, 1 forward, 2 backward), bit 2 drive mode,
    // bit 3 set once every frame is in and the animation runs.
    int status() const {
        const control::Status s = control::status(state_);
        return static_cast<int>(s.run) | s.drive_mode << 2 | animation_.has_value() << 3;
    }

private:
    static Instant instant(double ms) {
        return Instant{std::chrono::duration_cast<Duration>(std::chrono::duration<double, std::milli>(ms))};
    }

    bool outcome(control::Outcome o) {
        ended_ = o == control::Outcome::End;
        return ended_;
    }

    bool show(const anim::Frame& frame) {
        // A stopped animation shows the same frame on every iteration: it is on the canvas already.
        if (&frame == shown_) return false;
        surface_.copy(frame);
        shown_ = &frame;
        return true;
    }

    // The display's refresh period: the shortest time between callbacks while
    // loading (callbacks come on refreshes; a slow one only lengthens a gap).
    void measure_refresh(Instant now) {
        if (last_callback_ && now > *last_callback_) {
            const Duration gap = now - *last_callback_;
            refresh_ = measured_ ? std::min(refresh_, gap) : gap;
            measured_ = true;
        }
        last_callback_ = now;
    }

    Surface surface_;
    anim::AnimState state_;
    anim::FrameTable pic_;
    control::AreaInput input_{state_};
    control::TouchDrag touch_{state_, input_};
    bool still_;
    anim::Loading loading_;
    std::optional<anim::Animation> animation_;
    Instant due_{};
    std::optional<Instant> last_callback_;
    Duration refresh_ = std::chrono::duration_cast<Duration>(std::chrono::duration<double>(1.0 / 60));
    bool measured_ = false;
    const anim::Frame* shown_ = nullptr;
    bool ended_ = false;
};

std::unique_ptr<Program> program;

}  // namespace

extern "C" {

// Starts the program from the beginning, again after it has ended: a new
// state, an empty display, the frames loaded anew. Returns the canvas's
// pixels, RGBA, rows of kClientWidth pixels. `still`: stay on frame 0 until a run command.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* shortstroke_start(int still) {
    program.reset();  // first, so that its frames' memory serves the new one
    program = std::make_unique<Program>(still != 0);
    return program->pixels();
}

// The animation-frame callback: 1 when the canvas is to be drawn again.
EMSCRIPTEN_KEEPALIVE int shortstroke_frame(double now_ms) {
    program->feed();
    return program->frame(now_ms);
}
// After a callback: milliseconds to sleep before asking for the next one.
EMSCRIPTEN_KEEPALIVE double shortstroke_sleep(double now_ms) { return program->sleep_ms(now_ms); }

// Input, in canvas pixels; each returns 1 once the program has ended.
// A typed character by its code point (ESC 27).
EMSCRIPTEN_KEEPALIVE int shortstroke_key(std::uint32_t code) { return program->key(code); }
EMSCRIPTEN_KEEPALIVE int shortstroke_pointer_move(int x, int y) { return program->move(x, y); }
// `clicks` counts the presses of a multiple click, 2 for a double-click.
EMSCRIPTEN_KEEPALIVE int shortstroke_pointer_down(int button, int x, int y, int clicks) {
    return program->down(button, x, y, clicks);
}
EMSCRIPTEN_KEEPALIVE int shortstroke_pointer_up(int button, int x, int y) { return program->up(button, x, y); }
// A finger (touch or pen), in CSS pixels from the display's top-left corner.
EMSCRIPTEN_KEEPALIVE int shortstroke_touch_down(double x, double y, double shown_width) {
    return program->touch_down(x, y, shown_width);
}
EMSCRIPTEN_KEEPALIVE int shortstroke_touch_move(double x, double y) { return program->touch_move(x, y); }
EMSCRIPTEN_KEEPALIVE int shortstroke_touch_up(int cancelled) { return program->touch_up(cancelled != 0); }

// The run status, for the page to announce changes (Program::status).
EMSCRIPTEN_KEEPALIVE int shortstroke_status() { return program->status(); }

}  // extern "C"
