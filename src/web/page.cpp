// The program as a web page: the browser's edge over the desktop's core. The
// page's script (page.js) hands DOM events and animation-frame callbacks to
// the functions at the end of this file; what they set off is the same C++
// as on the desktop: the input translation, the handlers, the loading order,
// the stepping rules, the pacing and when a callback takes a frame.

#include <emscripten/emscripten.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "anim/callbacks.h"
#include "anim/frames.h"
#include "anim/loop.h"
#include "anim/state.h"
#include "anim/stored_frames.h"
#include "control/area_input.h"
#include "control/handlers.h"
#include "control/layout.h"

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
    // the display, before the first animation-frame callback.
    Program()
        : // RGBX with its fourth byte 255 is ImageData's opaque RGBA.
          callbacks_{state_, pic_, [](int slot) {
                         return anim::decode_frame(anim::stored_frame(slot), anim::PixelOrder::RGBX);
                     }} {
        surface_.copy(pic_[callbacks_.shown()]);
    }

    // One animation-frame callback, with its time stamp in milliseconds.
    // True when the surface holds a new frame to put on the canvas.
    bool frame(double now_ms) {
        if (!callbacks_.callback(instant(now_ms))) return false;
        surface_.copy(pic_[callbacks_.shown()]);
        return true;
    }

    // Milliseconds the page may go without animation-frame callbacks. A
    // running animation so costs no more than the desktop's, which sleeps
    // between frames too.
    double sleep_ms(double now_ms) const {
        return std::chrono::duration<double, std::milli>(callbacks_.sleep(instant(now_ms))).count();
    }

    const std::uint8_t* pixels() const { return surface_.data(); }
    bool ended() const { return callbacks_.ended(); }

    // Input once the program has ended is ignored.
    void key(std::uint32_t code) {
        if (!ended()) outcome(input_.character(code));
    }
    void move(int x, int y) {
        if (!ended()) input_.motion(x, y);
    }
    void down(int button, int x, int y, int clicks) {
        if (!ended()) outcome(input_.button_down(button, x, y, clicks));
    }
    void up(int button, int x, int y) {
        if (!ended()) input_.button_up(button, x, y);
    }

private:
    static Instant instant(double ms) {
        return Instant{std::chrono::duration_cast<Duration>(std::chrono::duration<double, std::milli>(ms))};
    }

    void outcome(control::Outcome o) {
        if (o == control::Outcome::End) callbacks_.end();
    }

    Surface surface_;
    anim::AnimState state_;
    anim::FrameTable pic_;
    control::AreaInput input_{state_};
    anim::FrameCallbacks callbacks_;
};

std::unique_ptr<Program> program;

}  // namespace

extern "C" {

// Starts the program from the beginning, again after it has ended: a new
// state, an empty display, the frames loaded anew. Returns the canvas's
// pixels, RGBA, rows of kClientWidth pixels.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* shortstroke_start() {
    program.reset();  // first, so that its frames' memory serves the new one
    program = std::make_unique<Program>();
    return program->pixels();
}

// The animation-frame callback: 1 when the canvas is to be drawn again.
EMSCRIPTEN_KEEPALIVE int shortstroke_frame(double now_ms) { return program->frame(now_ms); }
// After a callback: milliseconds to sleep before asking for the next one.
EMSCRIPTEN_KEEPALIVE double shortstroke_sleep(double now_ms) { return program->sleep_ms(now_ms); }
// 1 once the program has ended (ESC, a double-click), and before it has started.
EMSCRIPTEN_KEEPALIVE int shortstroke_ended() { return !program || program->ended(); }

// Input, in canvas pixels.
// A typed character by its code point (ESC 27).
EMSCRIPTEN_KEEPALIVE void shortstroke_key(std::uint32_t code) { program->key(code); }
EMSCRIPTEN_KEEPALIVE void shortstroke_pointer_move(int x, int y) { program->move(x, y); }
// `clicks` counts the presses of a multiple click, 2 for a double-click.
EMSCRIPTEN_KEEPALIVE void shortstroke_pointer_down(int button, int x, int y, int clicks) {
    program->down(button, x, y, clicks);
}
EMSCRIPTEN_KEEPALIVE void shortstroke_pointer_up(int button, int x, int y) { program->up(button, x, y); }

}  // extern "C"
