// The program as a web page: the browser's edge over the desktop's core. The
// page's script (page.js) hands DOM events and animation-frame callbacks to
// the functions at the end of this file; what they set off is the same C++
// as on the desktop: the input translation, the handlers, the loading order,
// the stepping rules, the pacing and when a callback takes a frame.
//
// The page draws in device pixels, which the display's own pixels need not
// divide: the frames as bitmaps scaled into the display area, and the sunken
// edge as strips of solid colour, which this file places.

#include <emscripten/emscripten.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "anim/callbacks.h"
#include "anim/frames.h"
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

// The display on a canvas of some size in device pixels: the frame's place
// and the strips of the face and the sunken edge, in drawing order. Each edge
// of the display's layout goes to the nearest device pixel, so that the
// strips and the frame tile the canvas with no gap and no blended pixel.
// Read by page.js as 32-bit integers, where contract() says each lies.
struct DeviceLayout {
    struct Rect {
        std::int32_t x, y, w, h;
    };
    struct Strip {
        Rect rect;
        std::int32_t rgb;  // 0xRRGGBB
    };
    static constexpr int kStrips = 1 + std::size(control::kSunkenEdge);

    Rect area;
    std::int32_t count = kStrips;
    Strip strips[kStrips];

    DeviceLayout(int width, int height) {
        const auto place = [&](int x, int y, int w, int h) {
            const auto at = [](int v, int device, int logical) {
                return static_cast<std::int32_t>((std::int64_t{2} * v * device + logical) / (2 * logical));
            };
            const std::int32_t left = at(x, width, control::kClientWidth), top = at(y, height, control::kClientHeight);
            return Rect{left, top, at(x + w, width, control::kClientWidth) - left,
                        at(y + h, height, control::kClientHeight) - top};
        };
        area = place(control::kAreaX, control::kAreaY, anim::kFrameWidth, anim::kFrameHeight);
        const auto rgb = [](control::Rgb c) { return std::int32_t{c.r} << 16 | c.g << 8 | c.b; };
        strips[0] = {place(0, 0, control::kClientWidth, control::kClientHeight), rgb(control::kFace)};
        int i = 1;
        for (const control::EdgeStrip& e : control::kSunkenEdge)
            strips[i++] = {place(e.x, e.y, e.w, e.h), rgb(e.colour)};
    }
};

// page.js reads a DeviceLayout word by word: 32-bit integers, no padding anywhere.
static_assert(std::is_standard_layout_v<DeviceLayout>);
static_assert(sizeof(DeviceLayout::Rect) == 4 * sizeof(std::int32_t));
static_assert(sizeof(DeviceLayout::Strip) == sizeof(DeviceLayout::Rect) + sizeof(std::int32_t));
static_assert(sizeof(DeviceLayout) ==
              sizeof(DeviceLayout::Rect) + sizeof(std::int32_t) + DeviceLayout::kStrips * sizeof(DeviceLayout::Strip));

// Program::status's bits: the run (a control::Run), drive mode, and whether
// every frame is in and the animation runs.
constexpr int kRunBits = 0b11;
constexpr int kDriveModeBit = 1 << 2;
constexpr int kAnimatingBit = 1 << 3;
static_assert(static_cast<int>(control::Run::Stopped) <= kRunBits &&
              static_cast<int>(control::Run::Forward) <= kRunBits &&
              static_cast<int>(control::Run::Backward) <= kRunBits);
static_assert((kRunBits & (kDriveModeBit | kAnimatingBit)) == 0 && kDriveModeBit != kAnimatingBit);

// One run of the program, from loading to its end; starting again makes a new one.
class Program {
public:
    // Frame 0 is decoded at once: the page shows it before the first
    // animation-frame callback. A `still` start stays on it until a run
    // command, for people who ask for less motion.
    explicit Program(bool still)
        :  // RGBX with its fourth byte 255 is ImageData's opaque RGBA.
          callbacks_{state_, pic_,
                     [](int slot) { return anim::decode_frame(anim::stored_frame(slot), anim::PixelOrder::RGBX); },
                     still} {}

    // One animation-frame callback, with its time stamp in milliseconds.
    // True when another frame is to be shown. A drag's next step is handed
    // over first.
    bool frame(double now_ms) {
        if (!ended()) touch_.feed();
        return callbacks_.callback(instant(now_ms));
    }

    // Milliseconds the page may go without animation-frame callbacks. A
    // running animation so costs no more than the desktop's, which sleeps
    // between frames too.
    double sleep_ms(double now_ms) const {
        return std::chrono::duration<double, std::milli>(callbacks_.sleep(instant(now_ms))).count();
    }

    int shown() const { return callbacks_.shown(); }
    // A decoded frame's pixels, RGBA; null for one not loaded yet.
    const std::uint8_t* pixels(int slot) const {
        return slot >= 0 && slot < callbacks_.loaded() ? pic_[slot].pixels.data() : nullptr;
    }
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
    // A finger, in CSS pixels from the display's corner (control/touch_drag.h).
    void touch_down(double x, double y, double shown_width) {
        if (!ended()) touch_.down(x, y, shown_width);
    }
    void touch_move(double x, double y) {
        if (!ended()) touch_.move(x, y);
    }
    void touch_up(bool cancelled) {
        if (!ended()) touch_.up(cancelled);
    }

    // The run, drive mode and whether the animation runs, in the status bits above.
    int status() const {
        const control::Status s = control::status(state_);
        return static_cast<int>(s.run) | (s.drive_mode ? kDriveModeBit : 0) |
               (callbacks_.animating() ? kAnimatingBit : 0);
    }

private:
    static Instant instant(double ms) {
        return Instant{std::chrono::duration_cast<Duration>(std::chrono::duration<double, std::milli>(ms))};
    }

    void outcome(control::Outcome o) {
        if (o == control::Outcome::End) callbacks_.end();
    }

    anim::AnimState state_;
    anim::FrameTable pic_;
    control::AreaInput input_{state_};
    control::TouchDrag touch_{state_, input_};
    anim::FrameCallbacks callbacks_;
};

std::unique_ptr<Program> program;
std::unique_ptr<DeviceLayout> layout;

// A JSON object of whole numbers and objects.
class JsonObject {
public:
    JsonObject& number(std::string_view name, long long value) { return field(name, std::to_string(value)); }
    JsonObject& object(std::string_view name, const JsonObject& value) { return field(name, value.text()); }
    std::string text() const { return "{" + fields_ + "}"; }

private:
    JsonObject& field(std::string_view name, const std::string& value) {
        if (!fields_.empty()) fields_ += ',';
        fields_.append("\"").append(name).append("\":").append(value);
        return *this;
    }
    std::string fields_;
};

// Every number page.js needs to read the answers of the functions below,
// named once, here: the frames' count and size, the status bits, ESC's code,
// and where each word of a DeviceLayout lies (in 32-bit words from its start).
std::string contract() {
    using Rect = DeviceLayout::Rect;
    using Strip = DeviceLayout::Strip;
    const auto word = [](std::size_t offset) { return static_cast<long long>(offset / sizeof(std::int32_t)); };
    const auto run = [](control::Run r) { return static_cast<long long>(r); };
    return JsonObject{}
        .object("frames", JsonObject{}
                              .number("count", anim::kFrameCount)
                              .number("width", anim::kFrameWidth)
                              .number("height", anim::kFrameHeight))
        .object("status", JsonObject{}
                              .number("run", kRunBits)
                              .number("stopped", run(control::Run::Stopped))
                              .number("forward", run(control::Run::Forward))
                              .number("backward", run(control::Run::Backward))
                              .number("driveMode", kDriveModeBit)
                              .number("animating", kAnimatingBit))
        .object("keys", JsonObject{}.number("escape", control::kEscape))
        .object("layout", JsonObject{}
                              .number("area", word(offsetof(DeviceLayout, area)))
                              .number("count", word(offsetof(DeviceLayout, count)))
                              .number("strips", word(offsetof(DeviceLayout, strips)))
                              .number("stripWords", word(sizeof(Strip)))
                              .number("stripRect", word(offsetof(Strip, rect)))
                              .number("stripRgb", word(offsetof(Strip, rgb)))
                              .object("rect", JsonObject{}
                                                  .number("x", word(offsetof(Rect, x)))
                                                  .number("y", word(offsetof(Rect, y)))
                                                  .number("w", word(offsetof(Rect, w)))
                                                  .number("h", word(offsetof(Rect, h)))))
        .text();
}

}  // namespace

extern "C" {

// Starts the program from the beginning, again after it has ended: a new
// state, frame 0 on display, the frames loaded anew. `still`: stay on frame 0
// until a run command.
EMSCRIPTEN_KEEPALIVE void shortstroke_start(int still) {
    program.reset();  // first, so that its frames' memory serves the new one
    program = std::make_unique<Program>(still != 0);
}

// The animation-frame callback: 1 when another frame is to be shown.
EMSCRIPTEN_KEEPALIVE int shortstroke_frame(double now_ms) { return program->frame(now_ms); }
// After a callback: milliseconds to sleep before asking for the next one.
EMSCRIPTEN_KEEPALIVE double shortstroke_sleep(double now_ms) { return program->sleep_ms(now_ms); }
// 1 once the program has ended (ESC, a double-click), and before it has started.
EMSCRIPTEN_KEEPALIVE int shortstroke_ended() { return !program || program->ended(); }

// The numbers the page reads the answers below by, as JSON (contract()); the
// page asks once, before anything else.
EMSCRIPTEN_KEEPALIVE const char* shortstroke_contract() {
    static const std::string text = contract();
    return text.c_str();
}
// The frame on display, by slot; a loaded frame's pixels (RGBA), or 0 until it is loaded.
EMSCRIPTEN_KEEPALIVE int shortstroke_shown() { return program->shown(); }
EMSCRIPTEN_KEEPALIVE const std::uint8_t* shortstroke_pixels(int slot) { return program->pixels(slot); }

// The display on a canvas of width x height device pixels (DeviceLayout).
EMSCRIPTEN_KEEPALIVE const DeviceLayout* shortstroke_layout(int width, int height) {
    layout = std::make_unique<DeviceLayout>(width, height);
    return layout.get();
}

// Input, in the display's own pixels.
// A typed character by its code point (ESC control::kEscape).
EMSCRIPTEN_KEEPALIVE void shortstroke_key(std::uint32_t code) { program->key(code); }
EMSCRIPTEN_KEEPALIVE void shortstroke_pointer_move(int x, int y) { program->move(x, y); }
// `clicks` counts the presses of a multiple click, 2 for a double-click.
EMSCRIPTEN_KEEPALIVE void shortstroke_pointer_down(int button, int x, int y, int clicks) {
    program->down(button, x, y, clicks);
}
EMSCRIPTEN_KEEPALIVE void shortstroke_pointer_up(int button, int x, int y) { program->up(button, x, y); }
// A finger (touch or pen), in CSS pixels from the display's top-left corner.
EMSCRIPTEN_KEEPALIVE void shortstroke_touch_down(double x, double y, double shown_width) {
    program->touch_down(x, y, shown_width);
}
EMSCRIPTEN_KEEPALIVE void shortstroke_touch_move(double x, double y) { program->touch_move(x, y); }
EMSCRIPTEN_KEEPALIVE void shortstroke_touch_up(int cancelled) { program->touch_up(cancelled != 0); }

// The run status, for the page to announce changes (Program::status's bits).
EMSCRIPTEN_KEEPALIVE int shortstroke_status() { return program->status(); }

}  // extern "C"
