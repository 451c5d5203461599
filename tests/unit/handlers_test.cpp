// The input handlers as tables: characters to commands, pointer positions to
// pace, the drive-mode toggle; and SDL's events translated into those calls.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "app/input.h"
#include "control/area_input.h"
#include "control/click_count.h"
#include "control/handlers.h"
#include "control/layout.h"

namespace {

using anim::AnimState;
using anim::Command;
using control::Outcome;

// Short names for the tables below.
constexpr Command RunFwd = Command::RunForward, RunBack = Command::RunBackward, StepFwd = Command::StepForward,
                  StepBack = Command::StepBackward, Running = Command::Running, Stopped = Command::Stopped;
constexpr auto kUnchanged = static_cast<Command>(99);  // a command no handler writes

TEST(KeyPress, CharactersToCommands) {
    const struct {
        int code;
        Command command;
    } cases[] = {
        {'-', RunBack},
        {'+', RunFwd},
        {',', RunFwd},
        {'/', StepBack},
        {'*', StepFwd},
        {' ', StepFwd},
        {'.', StepFwd},
        {'a', kUnchanged},
        {'A', kUnchanged},
        {'5', kUnchanged},
        {'0', kUnchanged},
        {13, kUnchanged},  // Enter
        {8, kUnchanged},   // Backspace
        {9, kUnchanged},   // Tab
        {0, kUnchanged},
        {'=', kUnchanged},
        {'_', kUnchanged},
        {0xB1, kUnchanged},          // plus-minus sign
        {0x2212, kUnchanged},        // minus sign, beyond Latin-1
        {0x2B + 0x100, kUnchanged},  // same low byte as '+'
        {0xFF0B, kUnchanged},        // fullwidth plus
    };
    for (const auto& c : cases) {
        AnimState s;
        s.command = kUnchanged;
        s.frame = 7;
        s.pace = 1234.5f;
        s.drive_mode = true;
        EXPECT_EQ(control::key_press(s, c.code), Outcome::Continue) << c.code;
        EXPECT_EQ(s.command, c.command) << "code " << c.code;
        EXPECT_EQ(s.frame, 7);
        EXPECT_EQ(std::get<float>(s.pace), 1234.5f);
        EXPECT_TRUE(s.drive_mode);
    }
}

TEST(KeyPress, EscEndsInEveryMode) {
    for (bool drive_mode : {false, true}) {
        AnimState s;
        s.drive_mode = drive_mode;
        EXPECT_EQ(control::key_press(s, 27), Outcome::End);
    }
}

TEST(MouseMove, FreeModePaceFromPosition) {
    const struct {
        int x, y;
        float X, Y, pace;
    } cases[] = {
        {0, 0, 0.0f, 0.0f, 0.0f},
        {511, 0, 14.853730f, 0.0f, 0.0f},
        {0, 383, 0.0f, 14.960938f, 0.0f},
        {256, 192, 7.441399f, 7.5f, 1674.3148f},
        {511, 383, 14.853730f, 14.960938f, 6666.772f},
        {-10, 100, -0.290680f, 3.90625f, -34.06406f},  // captured, left of the area
    };
    for (const auto& c : cases) {
        const control::Units u = control::to_units(c.x, c.y);
        EXPECT_NEAR(u.X, c.X, 1e-4) << c.x;
        EXPECT_NEAR(u.Y, c.Y, 1e-4) << c.y;
        AnimState s;
        s.command = Running;
        s.forward_run = true;
        control::mouse_move(s, u);
        ASSERT_TRUE(std::holds_alternative<float>(s.pace));
        EXPECT_NEAR(std::get<float>(s.pace), c.pace, 0.01) << c.x << "," << c.y;
        EXPECT_EQ(s.command, Running) << "free mode keeps the run";
        EXPECT_TRUE(s.forward_run);
    }
}

TEST(MouseMove, DriveModeStepsByDirection) {
    AnimState s;
    s.drive_mode = true;
    const struct {
        float Y;
        Command command;
    } moves[] = {
        {0.0f, StepFwd},    // the first movement compares with 0: forward
        {3.0f, StepFwd},    // down
        {3.0f, StepFwd},    // sideways
        {2.5f, StepBack},   // up
        {-1.0f, StepBack},  // up, above the area while captured
        {20.0f, StepFwd},   // down, below the visible frame
    };
    for (const auto& m : moves) {
        s.command = kUnchanged;
        control::mouse_move(s, {5.0f, m.Y});
        EXPECT_EQ(s.command, m.command) << m.Y;
        EXPECT_EQ(s.last_drive_y, m.Y);
        ASSERT_TRUE(std::holds_alternative<std::int32_t>(s.pace));
        EXPECT_EQ(std::get<std::int32_t>(s.pace), 10'000);
    }
}

TEST(Click, TogglesDriveModeSavingAndRestoringTheRun) {
    AnimState s;
    s.command = Running;
    s.forward_run = true;
    s.backward_run = false;
    s.frame = 4;
    control::click(s);
    EXPECT_TRUE(s.drive_mode);
    EXPECT_EQ(std::tie(s.saved.command, s.saved.forward_run, s.saved.backward_run),
              std::make_tuple(Running, true, false));
    EXPECT_EQ(std::tie(s.command, s.forward_run), std::make_tuple(Running, true))
        << "switching on leaves the run alone";

    // Drive-mode movement and the rules stop the run...
    s.command = Stopped;
    s.forward_run = false;
    s.pace = std::int32_t{10'000};
    s.last_drive_y = 6.0f;
    control::click(s);
    EXPECT_FALSE(s.drive_mode);
    EXPECT_EQ(std::tie(s.command, s.forward_run, s.backward_run), std::make_tuple(Running, true, false))
        << "switching off resumes the run";
    EXPECT_EQ(std::get<std::int32_t>(s.pace), 10'000) << "the pace is not restored";
    EXPECT_EQ(s.last_drive_y, 6.0f) << "nor the last drive-mode Y";
    EXPECT_EQ(s.frame, 4);
}

TEST(Click, OnAndOffWithoutMovingChangesNothing) {
    AnimState s;
    s.command = Stopped;
    s.frame = 9;
    control::click(s);
    control::click(s);
    EXPECT_EQ(std::tie(s.drive_mode, s.command, s.backward_run, s.forward_run, s.frame),
              std::make_tuple(false, Stopped, false, false, 9));
}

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

TEST(AreaInput, CharactersByCodePoint) {
    // The web page hands characters over by code point; one beyond 16 bits
    // must not reach the 16-bit handler cut down to another character.
    const struct {
        std::uint32_t code;
        Command command;
        Outcome outcome;
    } cases[] = {
        {'+', RunFwd, Outcome::Continue},
        {'/', StepBack, Outcome::Continue},
        {27, kUnchanged, Outcome::End},
        {0xD800 + '+', kUnchanged, Outcome::Continue},  // a surrogate
        {0x1F600, kUnchanged, Outcome::Continue},       // beyond 16 bits
        {0x10000 + '+', kUnchanged, Outcome::Continue},
    };
    for (const auto& c : cases) {
        AnimState s;
        s.command = kUnchanged;
        control::AreaInput input{s};
        EXPECT_EQ(input.character(c.code), c.outcome) << c.code;
        EXPECT_EQ(s.command, c.command) << c.code;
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

TEST(ClickCount, CountsPressesByTimeStampButtonAndPlace) {
    using control::kDoubleClickMs;
    using control::kDoubleClickRadius;
    struct Press {
        int button, x, y;
        std::uint32_t time;
    };
    const struct {
        const char* what;
        std::vector<Press> presses;
        int count;  // of the last press
    } cases[] = {
        {"one press", {{1, 10, 10, 5}}, 1},
        {"quick second press", {{1, 10, 10, 5}, {1, 12, 9, 5 + kDoubleClickMs}}, 2},
        {"a third", {{1, 10, 10, 0}, {1, 10, 10, 100}, {1, 10, 10, 200}}, 3},
        {"too late", {{1, 10, 10, 5}, {1, 10, 10, 6 + kDoubleClickMs}}, 1},
        {"two seconds apart", {{1, 10, 10, 1000}, {1, 10, 10, 3000}}, 1},
        {"another button", {{1, 10, 10, 0}, {3, 10, 10, 100}}, 1},
        {"too far", {{1, 10, 10, 0}, {1, 11 + kDoubleClickRadius, 10, 100}}, 1},
        {"across the clock's wrap", {{1, 10, 10, 0xFFFFFF00u}, {1, 10, 10, 0x40}}, 2},
        {"an older stamp", {{1, 10, 10, 5000}, {1, 10, 10, 4900}}, 1},
        {"at int's ends", {{1, INT_MIN, INT_MAX, 0}, {1, INT_MAX, INT_MIN, 10}}, 1},
        {"after a late one, quick again", {{1, 10, 10, 0}, {1, 10, 10, 2000}, {1, 10, 10, 2100}}, 2},
    };
    for (const auto& c : cases) {
        control::ClickCount count;
        int last = 0;
        for (const Press& p : c.presses) last = count.press(p.button, p.x, p.y, p.time);
        EXPECT_EQ(last, c.count) << c.what;
    }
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
