// Typed keys, read back from the screen: runs, steps, stops, ignored keys.
// ESC is with the other endings (ending_test.cpp).
// At the start pace each frame is held 0.2 s and events are read once per
// frame, so a key shows within about 0.2 s.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <sstream>
#include <thread>

#include "harness.h"
#include "running_app.h"

namespace e2e {
namespace {

// The frame-to-frame steps of a recording, blanks left out.
std::vector<int> changes(const Recording& r) {
    std::vector<int> out;
    int prev = -1;
    for (const auto& s : r.shown) {
        if (s.slot < 0) continue;
        if (prev >= 0) out.push_back(cycle_step(prev, s.slot));
        prev = s.slot;
    }
    return out;
}

std::string join(const std::vector<int>& v) {
    std::ostringstream out;
    for (std::size_t i = 0; i < v.size(); ++i) out << (i ? " " : "") << v[i];
    return out.str();
}

using Keyboard = RunningApp;

// ------------------------------------------------------------ from a stop

struct FromStop {
    const char* name;
    const char* keys;          // typed within one pump
    std::vector<int> offsets;  // frames then shown, relative to the stop frame
    bool runs;                 // keeps moving after them
};
void PrintTo(const FromStop& c, std::ostream* os) { *os << c.name; }

class KeyFromStop : public Keyboard, public ::testing::WithParamInterface<FromStop> {};

TEST_P(KeyFromStop, ShowsThePredictedFrames) {
    const FromStop& c = GetParam();
    const int f = app.stop();
    const bool several = std::string{c.keys}.find(' ') != std::string::npos;
    // Several keys must reach the program in one pump: it is paused while they
    // are typed and let go once the recording has its first sample. A single
    // key is typed while the recording runs, so that it holds the frame the key met.
    std::unique_ptr<Child> typing;
    if (several) {
        app.child().signal(SIGSTOP);
        app.key(c.keys);
    } else {
        typing = app.key_async(c.keys);
    }
    const std::size_t want = c.offsets.size() + 1;
    const Seconds duration{c.runs ? 4.0 : 1.2};
    const auto enough = [&](const Recording& r) { return c.runs && r.shown.size() > want; };
    const Recording r = several ? app.record_resumed(duration, enough) : app.record(duration, enough);
    if (typing) {
        ASSERT_TRUE(typing->wait_exit(Seconds{10}));
    }
    std::vector<int> expected{f};
    for (int o : c.offsets) expected.push_back(wrap(f + o));
    std::vector<int> seen = r.slots();
    if (c.runs) {
        ASSERT_GT(seen.size(), want) << r.describe();
        // The frame after the last predicted one continues the run.
        const int direction = c.offsets.back() > 0 ? 1 : -1;
        EXPECT_EQ(seen[want], wrap(expected.back() + direction)) << r.describe();
        seen.resize(want);
    } else {
        // Then nothing moves for the rest of the second.
        ASSERT_FALSE(r.shown.empty());
        EXPECT_GT((r.shown.back().last - r.shown.back().first).count(), 0.6) << r.describe();
    }
    EXPECT_EQ(seen, expected) << c.keys << " from a stop on " << f << ": " << r.describe();
    note(std::string{c.keys} + " from a stop on " + std::to_string(f) + ": " + r.describe());
}

INSTANTIATE_TEST_SUITE_P(
    Keyboard, KeyFromStop,
    ::testing::Values(
        // A run starts two frames on, then moves one a frame.
        FromStop{"Plus", "plus", {2, 3, 4}, true}, FromStop{"KeypadPlus", "KP_Add", {2, 3, 4}, true},
        FromStop{"Comma", "comma", {2, 3, 4}, true}, FromStop{"Minus", "minus", {-2, -3, -4}, true},
        FromStop{"KeypadMinus", "KP_Subtract", {-2, -3, -4}, true},
        // A step from a stop moves exactly one frame.
        FromStop{"Asterisk", "asterisk", {1}, false}, FromStop{"KeypadAsterisk", "KP_Multiply", {1}, false},
        FromStop{"Space", "space", {1}, false}, FromStop{"Period", "period", {1}, false},
        FromStop{"Slash", "slash", {-1}, false}, FromStop{"KeypadSlash", "KP_Divide", {-1}, false},
        // Other keys do nothing.
        FromStop{"Letter", "a", {}, false}, FromStop{"Digit", "5", {}, false}, FromStop{"Enter", "Return", {}, false},
        FromStop{"Backspace", "BackSpace", {}, false}, FromStop{"ShiftedLetter", "shift+b", {}, false},
        // Of two commands in one pump the last wins; an ignored key is no command.
        FromStop{"MinusThenPlus", "minus plus", {2, 3}, true}, FromStop{"PlusThenSlash", "plus slash", {-1}, false},
        FromStop{"PlusThenLetter", "plus a", {2, 3}, true}),
    [](const auto& info) { return std::string{info.param.name}; });

// ------------------------------------------------------------ while running

struct WhileRunning {
    const char* name;
    const char* run;  // key that started the run; nullptr: the run the program starts with
    const char* key;
    int direction;  // of the run
    int last_step;  // the step the stop key makes on screen, 0 if none beyond the run's own
};
void PrintTo(const WhileRunning& c, std::ostream* os) { *os << c.name; }

class KeyWhileRunning : public Keyboard, public ::testing::WithParamInterface<WhileRunning> {};

TEST_P(KeyWhileRunning, StopsAsPredicted) {
    const WhileRunning& c = GetParam();
    if (c.run != nullptr) {
        app.key(c.run);
        // Under way in the run's direction.
        const Recording started = app.record(Seconds{2}, [](const Recording& r) { return r.shown.size() >= 3; });
        ASSERT_GE(started.shown.size(), 3u) << started.describe();
        const auto steps = changes(started);
        EXPECT_EQ(steps.back(), c.direction) << started.describe();
    }
    // The recording starts before the key lands, so it holds the frame the key met.
    const auto typing = app.key_async(c.key);
    const Recording r = app.record(Seconds{1.6});
    ASSERT_TRUE(typing->wait_exit(Seconds{10}));
    const auto steps = changes(r);
    note(std::string{c.run ? c.run : "start run"} + " then " + c.key + ": " + r.describe());
    // It stops: the last frame stays for the last part of the recording.
    ASSERT_FALSE(r.shown.empty());
    EXPECT_GT((r.shown.back().last - r.shown.back().first).count(), 0.8) << r.describe();
    // At most the run's own step or two before the key is read, then the stop's own step if any.
    std::vector<int> body = steps;
    if (c.last_step != 0) {
        ASSERT_FALSE(body.empty()) << "no step seen: " << r.describe();
        EXPECT_EQ(body.back(), c.last_step) << join(steps) << ": " << r.describe();
        body.pop_back();
    }
    EXPECT_LE(body.size(), 3u) << r.describe();
    for (int s : body) EXPECT_EQ(s, c.direction) << join(steps) << ": " << r.describe();
}

INSTANTIATE_TEST_SUITE_P(
    Keyboard, KeyWhileRunning,
    ::testing::Values(
        // The unflagged run at start: a step moves one frame its own way and stops.
        WhileRunning{"StartRunSpace", nullptr, "space", 1, 0}, WhileRunning{"StartRunPeriod", nullptr, "period", 1, 0},
        WhileRunning{"StartRunSlash", nullptr, "slash", 1, -1},
        // After + or -, a step only stops the run: never a step against it.
        WhileRunning{"PlusRunSlash", "plus", "slash", 1, 0}, WhileRunning{"PlusRunAsterisk", "plus", "asterisk", 1, 0},
        WhileRunning{"CommaRunKeypadSlash", "comma", "KP_Divide", 1, 0},
        WhileRunning{"MinusRunAsterisk", "minus", "asterisk", -1, 0},
        WhileRunning{"MinusRunSpace", "minus", "space", -1, 0}, WhileRunning{"MinusRunSlash", "minus", "slash", -1, 0}),
    [](const auto& info) { return std::string{info.param.name}; });

struct Ignored {
    const char* name;
    const char* run;
    int direction;
};
void PrintTo(const Ignored& c, std::ostream* os) { *os << c.name; }

class IgnoredWhileRunning : public Keyboard, public ::testing::WithParamInterface<Ignored> {};

TEST_P(IgnoredWhileRunning, KeepTheDirection) {
    const Ignored& c = GetParam();
    app.key(c.run);
    app.record(Seconds{0.5});
    app.key("a 5 Return BackSpace");
    const Recording r = app.record(Seconds{1.5});
    note(std::string{c.run} + " run, after a 5 Enter Backspace: " + r.describe());
    const auto steps = changes(r);
    EXPECT_GE(steps.size(), 4u) << r.describe();
    for (int s : steps) EXPECT_EQ(s, c.direction) << r.describe();
}

INSTANTIATE_TEST_SUITE_P(Keyboard, IgnoredWhileRunning,
                         ::testing::Values(Ignored{"Backward", "minus", -1}, Ignored{"Forward", "plus", 1}),
                         [](const auto& info) { return std::string{info.param.name}; });

// ------------------------------------------------------------ latency

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// A step key held down steps again and again at the keyboard's repeat rate
// (the X server's; on Wayland the program's own, at the rate the compositor
// gives), one step a frame; let go, the animation rests.
TEST_F(Keyboard, HeldStepKeyRepeats) {
    const int f = app.stop();
    app.xdo({"keydown", "period"});
    std::this_thread::sleep_for(Seconds{1.5});
    app.xdo({"keyup", "period"});
    const auto rest = app.settle(Seconds{0.7}, Seconds{5});
    ASSERT_TRUE(rest) << "still moving after the key was let go";
    note("a step key held 1.5 s at the start pace: " + std::to_string(cycle_step(f, *rest)) + " steps");
    // Without repeats one step; the first repeat comes after at most 0.6 s.
    EXPECT_GE(cycle_step(f, *rest), 3);
}

std::string millis(const std::vector<double>& v) {
    std::ostringstream out;
    out.precision(3);
    for (std::size_t i = 0; i < v.size(); ++i) out << (i ? " " : "") << v[i] * 1000;
    return out.str() + " ms, median " + std::to_string(median(v) * 1000) + " ms";
}

// Time from typing a step key to the next frame on screen, measured and printed
// (a shared machine makes a bound meaningless); the frames themselves are checked.
TEST_F(Keyboard, StepLatency) {
    const auto steps = [&](int count) {
        std::vector<double> out;
        for (int i = 0; i < count; ++i) {
            const int f = app.stop();
            const auto t0 = Clock::now();
            const auto typing = app.key_async("asterisk");
            const Recording r = app.wait_for(wrap(f + 1), Seconds{3});
            EXPECT_TRUE(typing->wait_exit(Seconds{10}));
            EXPECT_EQ(r.slots(), (std::vector<int>{f, wrap(f + 1)})) << r.describe();
            out.push_back((r.shown.back().first + Seconds{r.start - t0}).count());
        }
        return out;
    };
    const auto slow = steps(3);
    note("step key to next frame at the start pace (0.2 s hold): " + millis(slow));
    // The pointer at the picture's top-left corner sets the fastest pace: one frame a refresh.
    app.move(0, 0);
    const auto fast = steps(6);
    note("step key to next frame at the fastest pace: " + millis(fast));

    // Running at the fastest pace, a space stops the animation: time to the last change.
    std::vector<double> stops;
    for (int i = 0; i < 4; ++i) {
        app.key("plus");
        app.record(Seconds{0.3});
        const auto t0 = Clock::now();
        const auto typing = app.key_async("space");
        const Recording r = app.record(Seconds{1});
        EXPECT_TRUE(typing->wait_exit(Seconds{10}));
        ASSERT_GE(r.shown.size(), 1u);
        EXPECT_GT((r.shown.back().last - r.shown.back().first).count(), 0.5) << r.describe();
        stops.push_back((r.shown.back().first + Seconds{r.start - t0}).count());
    }
    note("space while running at the fastest pace to the frame it stops on: " + millis(stops));
}

}  // namespace
}  // namespace e2e
