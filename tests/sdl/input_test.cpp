// SDL's events translated into the display area's calls (the Windows window).

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <optional>
#include <vector>

#include "app/sdl/input.h"
#include "control/area_input.h"
#include "control/layout.h"

namespace {

using anim::AnimState;
using anim::Command;
using control::Outcome;

constexpr Command RunFwd = Command::RunForward, RunBack = Command::RunBackward, StepFwd = Command::StepForward,
                  StepBack = Command::StepBackward;
constexpr auto kUnchanged = static_cast<Command>(99);  // a command no handler writes

// SDL events, built by hand: the translation needs no video subsystem.
SDL_Event text_event(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
    return e;
}

SDL_Event motion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

// A press or release at `time_ms` on the window system's clock.
SDL_Event button(Uint32 type, int x, int y, Uint32 time_ms = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    e.button.timestamp = time_ms;
    return e;
}

// The input as the window hands it over, timed as the event says.
std::optional<Outcome> handle(app::Input& input, const SDL_Event& e) { return input.handle(e, e.common.timestamp); }

TEST(Input, TextCallsTheKeyHandlerOncePerCharacter) {
    const struct {
        const char* text;
        Command command;
    } cases[] = {
        {"+", RunFwd},
        {"-", RunBack},
        {"+-", RunBack},
        {"-+/", StepBack},
        {"*a", StepFwd},
        {"a", kUnchanged},
        {"\xC2\xB1", kUnchanged},          // U+00B1
        {"\xE2\x88\x92", kUnchanged},      // U+2212
        {"\xF0\x9F\x98\x80", kUnchanged},  // U+1F600, beyond 16 bits
        {"\xF0\x9F\x98\x80.", StepFwd},
        {"\x80+", RunFwd},         // a stray continuation byte
        {"\xE2\x88", kUnchanged},  // cut short
    };
    for (const auto& c : cases) {
        AnimState s;
        s.command = kUnchanged;
        app::Input input{s};
        EXPECT_EQ(handle(input, text_event(c.text)), Outcome::Continue) << c.text;
        EXPECT_EQ(s.command, c.command) << c.text;
    }
}

TEST(Input, EscFromItsKeyEventAndFromText) {
    AnimState s;
    app::Input input{s};
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_ESCAPE;
    EXPECT_EQ(handle(input, key), Outcome::End);
    key.key.keysym.sym = SDLK_RETURN;
    EXPECT_EQ(handle(input, key), Outcome::Continue);
    EXPECT_EQ(handle(input, text_event("ab\x1b")), Outcome::End);
    SDL_Event window{};
    window.type = SDL_WINDOWEVENT;
    EXPECT_EQ(handle(input, window), std::nullopt) << "not input";
}

TEST(Input, MovementsOutsideTheFrameAreReportedOnlyWhileCaptured) {
    AnimState s;
    app::Input input{s};
    const auto pace = [&] { return std::get<float>(s.pace); };
    s.pace = -1.0f;

    handle(input, motion(1, 100));                                     // on the border
    handle(input, motion(600, 100));                                   // outside the window
    handle(input, motion(100, control::kAreaY + anim::kFrameHeight));  // below the frame
    EXPECT_EQ(pace(), -1.0f);

    handle(input, motion(2, 2));  // the frame's top-left pixel
    EXPECT_EQ(pace(), 0.0f);
    handle(input, motion(2 + 511, 2 + 383));
    EXPECT_NEAR(pace(), 6666.772f, 0.01);

    // A button pressed over the frame captures the pointer until released.
    handle(input, button(SDL_MOUSEBUTTONDOWN, 100, 100));
    handle(input, motion(-20, 50));
    EXPECT_LT(pace(), 0.0f);
    handle(input, motion(2000, 1000));
    EXPECT_GT(pace(), 6666.772f);
    handle(input, button(SDL_MOUSEBUTTONUP, 2000, 1000));
    EXPECT_FALSE(s.drive_mode) << "a release outside is no click";
    s.pace = -1.0f;
    handle(input, motion(-20, 50));
    EXPECT_EQ(pace(), -1.0f);

    // A press outside the frame captures nothing.
    handle(input, button(SDL_MOUSEBUTTONDOWN, 0, 0));
    handle(input, motion(-20, 50));
    EXPECT_EQ(pace(), -1.0f);
}

TEST(Input, ARepeatedPositionIsNoMovement) {
    // SDL reports the captured pointer's crossing of the window edge as a
    // second motion at the same point; taken as a movement it would step
    // forward after an upward drag.
    AnimState s;
    s.drive_mode = true;
    app::Input input{s};
    handle(input, button(SDL_MOUSEBUTTONDOWN, 100, 100));
    handle(input, motion(100, 50));
    handle(input, motion(100, -30));
    s.command = kUnchanged;
    handle(input, motion(100, -30));
    EXPECT_EQ(s.command, kUnchanged);
    handle(input, motion(100, -31));
    EXPECT_EQ(s.command, StepBack);
}

TEST(Input, ClickAndDoubleClick) {
    AnimState s;
    app::Input input{s};
    handle(input, button(SDL_MOUSEBUTTONDOWN, 50, 60));
    EXPECT_FALSE(s.drive_mode) << "the click comes with the release";
    handle(input, button(SDL_MOUSEBUTTONUP, 52, 61));
    EXPECT_TRUE(s.drive_mode);
    EXPECT_EQ(handle(input, button(SDL_MOUSEBUTTONDOWN, 52, 61, 300)), Outcome::End);

    // A release over the frame after a press outside it is no click.
    AnimState t;
    app::Input other{t};
    handle(other, button(SDL_MOUSEBUTTONDOWN, 0, 0));
    handle(other, button(SDL_MOUSEBUTTONUP, 50, 50));
    EXPECT_FALSE(t.drive_mode);
}

TEST(Input, TwoClicksSecondsApartAreNoDoubleClickHoweverLateTheyAreRead) {
    // Both read at once, as by a program that was stopped: the window
    // system's time stamps, not the reading, decide.
    AnimState s;
    app::Input input{s};
    EXPECT_EQ(handle(input, button(SDL_MOUSEBUTTONDOWN, 50, 60, 1000)), Outcome::Continue);
    handle(input, button(SDL_MOUSEBUTTONUP, 50, 60, 1080));
    EXPECT_EQ(handle(input, button(SDL_MOUSEBUTTONDOWN, 50, 60, 3000)), Outcome::Continue);
    handle(input, button(SDL_MOUSEBUTTONUP, 50, 60, 3080));
    EXPECT_FALSE(s.drive_mode) << "two clicks: on and off again";
}

}  // namespace

// At scale 2 the window reports the pointer in device pixels, twice the
// layout's: each gesture, given in device pixels to a scale-2 input and in
// the logical pixels it lies on to a scale-1 input, must leave the same state.
TEST(Input, DevicePixelsAtScaleTwoActAsTheirLogicalPixels) {
    struct Event {
        Uint32 type;
        int x, y;    // device pixels at scale 2
        int lx, ly;  // the logical pixel: what scale 1 is given
    };
    const struct {
        const char* name;
        std::vector<Event> events;
    } cases[] = {
        {"free movement", {{SDL_MOUSEMOTION, 600, 400, 300, 200}}},
        {"odd device pixel", {{SDL_MOUSEMOTION, 601, 401, 300, 200}}},
        {"frame's first pixel", {{SDL_MOUSEMOTION, 4, 4, 2, 2}}},
        {"frame's last pixel", {{SDL_MOUSEMOTION, 1027, 771, 513, 385}}},
        {"inner border", {{SDL_MOUSEMOTION, 3, 300, 1, 150}}},
        {"right border", {{SDL_MOUSEMOTION, 1028, 300, 514, 150}}},
        {"below the frame", {{SDL_MOUSEMOTION, 500, 772, 250, 386}}},
        {"click on the frame", {{SDL_MOUSEBUTTONDOWN, 5, 5, 2, 2}, {SDL_MOUSEBUTTONUP, 1026, 770, 513, 385}}},
        {"click on the border", {{SDL_MOUSEBUTTONDOWN, 2, 100, 1, 50}, {SDL_MOUSEBUTTONUP, 2, 100, 1, 50}}},
        {"drive mode, down then up",
         {{SDL_MOUSEBUTTONDOWN, 500, 200, 250, 100},
          {SDL_MOUSEBUTTONUP, 500, 200, 250, 100},
          {SDL_MOUSEMOTION, 500, 260, 250, 130},
          {SDL_MOUSEMOTION, 500, 258, 250, 129}}},
        {"captured, left of and above the window",
         {{SDL_MOUSEBUTTONDOWN, 500, 200, 250, 100},
          {SDL_MOUSEMOTION, -1, -3, -1, -2},
          {SDL_MOUSEMOTION, -40, 100, -20, 50}}},
        {"captured, past int's ends",
         {{SDL_MOUSEBUTTONDOWN, 500, 200, 250, 100}, {SDL_MOUSEMOTION, INT_MIN, INT_MAX, INT_MIN / 2, INT_MAX / 2}}},
    };
    for (const auto& c : cases) {
        AnimState device, logical;
        app::Input at_two{device}, at_one{logical};
        at_two.set_scale(2);
        for (const Event& e : c.events) {
            const bool motion_event = e.type == SDL_MOUSEMOTION;
            const auto two = handle(at_two, motion_event ? motion(e.x, e.y) : button(e.type, e.x, e.y));
            const auto one = handle(at_one, motion_event ? motion(e.lx, e.ly) : button(e.type, e.lx, e.ly));
            EXPECT_EQ(two, one) << c.name;
        }
        EXPECT_EQ(device.pace, logical.pace) << c.name;
        EXPECT_EQ(device.command, logical.command) << c.name;
        EXPECT_EQ(device.drive_mode, logical.drive_mode) << c.name;
        EXPECT_EQ(device.last_drive_y, logical.last_drive_y) << c.name;
    }
    // The same double-click ends the program at either scale.
    AnimState s;
    app::Input input{s};
    input.set_scale(2);
    handle(input, button(SDL_MOUSEBUTTONDOWN, 600, 400));
    handle(input, button(SDL_MOUSEBUTTONUP, 600, 400));
    EXPECT_EQ(handle(input, button(SDL_MOUSEBUTTONDOWN, 600, 400, 2)), Outcome::End);
}
