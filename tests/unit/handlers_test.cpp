// The input handlers as tables: characters to commands, pointer positions to
// pace, the drive-mode toggle, clicks counted.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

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
// Each case presets the command to this value, so a handler that writes any command at all shows
// up in the comparison.
constexpr auto kUnchanged = static_cast<Command>(99);  // a command no handler writes

// Only the seven punctuation characters above pick a command. Letters, digits, control codes and
// codes beyond one byte leave it alone, even 0x12B, whose low byte equals '+'.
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
    // The frame, a float pace and drive mode on are preset so the test can also see that key_press
    // writes nothing but the command, and that it still answers while drive mode is on.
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

// Code 27 is Esc.
TEST(KeyPress, EscEndsInEveryMode) {
    for (bool drive_mode : {false, true}) {
        AnimState s;
        s.drive_mode = drive_mode;
        EXPECT_EQ(control::key_press(s, 27), Outcome::End);
    }
}

// The table fixes the scale: Y grows by 0.0390625 a pixel (383 gives 14.960938), X by about
// 0.029068 a pixel (511 gives 14.85373). Negative positions are not clamped, so a pointer left of
// the area gives a negative X and a negative pace.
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
    // In free mode mouse_move writes a float pace only; the command and the run flags stay as they
    // were.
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

// In drive mode each move sets an integer pace of 10'000 and records Y. The command is a forward
// step when Y is at least the last recorded Y, so an equal Y counts as forward, and a backward
// step when it is less.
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
        // Reset before each move, so each expectation sees only what this move wrote.
        s.command = kUnchanged;
        control::mouse_move(s, {5.0f, m.Y});
        EXPECT_EQ(s.command, m.command) << m.Y;
        EXPECT_EQ(s.last_drive_y, m.Y);
        ASSERT_TRUE(std::holds_alternative<std::int32_t>(s.pace));
        EXPECT_EQ(std::get<std::int32_t>(s.pace), 10'000);
    }
}

// Switching drive mode on copies the command and both run flags into s.saved. Switching it off
// copies them back, whatever drive mode did to them meanwhile.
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

// From a stop, on and off again restores the same stop, with no run flag set and the frame
// unmoved.
TEST(Click, OnAndOffWithoutMovingChangesNothing) {
    AnimState s;
    s.command = Stopped;
    s.frame = 9;
    control::click(s);
    control::click(s);
    EXPECT_EQ(std::tie(s.drive_mode, s.command, s.backward_run, s.forward_run, s.frame),
              std::make_tuple(false, Stopped, false, false, 9));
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
    // AreaInput takes a 32-bit code point. Cut to 16 bits, 0x1002B would become '+', so such codes
    // and surrogates must return Continue and leave the command as it was.
    for (const auto& c : cases) {
        AnimState s;
        s.command = kUnchanged;
        control::AreaInput input{s};
        EXPECT_EQ(input.character(c.code), c.outcome) << c.code;
        EXPECT_EQ(s.command, c.command) << c.code;
    }
}

// press returns this press's count. It counts on when the button matches, the time stamp is at
// most kDoubleClickMs later (5 then 5 + kDoubleClickMs still counts) and the place lies within
// kDoubleClickRadius; otherwise it restarts at 1. Stamps are 32-bit and wrap, so 0xFFFFFF00 to
// 0x40 is 320 ms on, while a stamp that goes back restarts the count.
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
    // A fresh counter for each case; only the count returned by the last press is checked.
    for (const auto& c : cases) {
        control::ClickCount count;
        int last = 0;
        for (const Press& p : c.presses) last = count.press(p.button, p.x, p.y, p.time);
        EXPECT_EQ(last, c.count) << c.what;
    }
}

}  // namespace
