// The pointer: its pace over the picture, drive mode's one-frame steps, the
// run restored on leaving it, a held button's movements off the picture, and
// the double-click that ends the program.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "harness.h"
#include "running_app.h"

namespace e2e {
namespace {

// At the start pace about 5 frames a second; any pointer pace about one a refresh.
constexpr int kStartPaceMaxSteps = 9;  // in one second, with room
constexpr int kFastMinSteps = 20;      // in one second, far below 60 to allow a busy machine

struct Move {
    int x, y;
    int step;  // expected on screen
};

class Pointer : public RunningApp {
protected:
    // Moves the pointer and lets the program take the movement in a pump of its own.
    void move(int x, int y) {
        app.move(x, y);
        app.record(Seconds{0.12});
    }
    // The frame once the screen has rested a while (drive mode holds 2 ms, so
    // a rest of a few refreshes is a stop).
    int rest() {
        const auto f = app.settle(Seconds{0.25}, Seconds{5});
        if (!f) throw std::runtime_error{"the screen did not come to rest"};
        return *f;
    }
    // Makes drive-mode movements one at a time, each checked for its one-frame
    // step from the frame before; `seen` gathers the frames for the log.
    int expect_steps(int f, std::initializer_list<Move> moves, std::ostringstream& seen) {
        for (const Move& m : moves) {
            app.move(m.x, m.y);
            const int now = rest();
            seen << ' ' << now;
            EXPECT_EQ(now, wrap(f + m.step)) << "movement to (" << m.x << "," << m.y << ")";
            f = now;
        }
        return f;
    }
};

// ------------------------------------------------------------ free mode

struct Spot {
    const char* name;
    int x, y;  // display-area point
};
void PrintTo(const Spot& c, std::ostream* os) { *os << c.name; }

class FreeMovement : public Pointer, public ::testing::WithParamInterface<Spot> {};

TEST_P(FreeMovement, OverThePictureRunsFarFasterThanTheStartPace) {
    const Recording before = app.record(Seconds{1});
    EXPECT_LE(before.forward_steps(), kStartPaceMaxSteps) << before.describe();
    app.move(GetParam().x, GetParam().y);
    const Recording r = app.record(Seconds{1});
    note(std::string{"frames moved in 1 s: "} + std::to_string(before.forward_steps()) + " at the start, " +
         std::to_string(r.forward_steps()) + " after a movement to (" + std::to_string(GetParam().x) + "," +
         std::to_string(GetParam().y) + ")");
    EXPECT_GE(r.forward_steps(), kFastMinSteps) << r.describe();
    EXPECT_EQ(r.backward_steps(), 0) << r.describe();
}

INSTANTIATE_TEST_SUITE_P(Pointer, FreeMovement,
                         ::testing::Values(Spot{"TopLeft", 0, 0}, Spot{"Centre", 256, 192},
                                           Spot{"BottomRight", 511, 383}),
                         [](const auto& info) { return std::string{info.param.name}; });

// Once the pointer has touched the picture the start pace does not come back,
// wherever it goes.
TEST_F(Pointer, FullPaceStaysWhenThePointerLeavesTheWindow) {
    move(256, 192);
    app.move(600, 200);  // right of the window
    const Recording r = app.record(Seconds{1});
    EXPECT_GE(r.forward_steps(), kFastMinSteps) << r.describe();
    EXPECT_EQ(r.backward_steps(), 0) << r.describe();
}

TEST_F(Pointer, MovementsOffThePictureLeaveThePace) {
    // The border's two pixels on the left, top and right, and beside the window.
    const Spot off[] = {{"left border", -2, 100},          {"inner left border", -1, 200},
                        {"top border", 200, -2},           {"inner top border", 300, -1},
                        {"right border", 512, 150},        {"outer right border", 513, 250},
                        {"right of the window", 600, 200}, {"above the window", 256, -60}};
    for (const Spot& s : off) app.move(s.x, s.y);
    const Recording r = app.record(Seconds{1.2});
    note("after movements over the border and beside the window: " + r.describe());
    EXPECT_LE(r.forward_steps(), kStartPaceMaxSteps) << r.describe();
    EXPECT_GE(r.forward_steps(), 3) << r.describe();
    EXPECT_EQ(r.backward_steps(), 0) << r.describe();
}

// ------------------------------------------------------------ drive mode

TEST_F(Pointer, ClickThenMovementsStepOneFrameEach) {
    move(256, 100);
    app.click();
    // In drive mode the run goes on until the first movement, which steps and stops it.
    move(256, 120);
    const int f0 = rest();
    std::ostringstream seen;
    seen << f0;
    expect_steps(f0,
                 {{256, 140, 1},
                  {256, 180, 1},
                  {256, 181, 1},
                  {300, 181, 1},  // down, down, a pixel, sideways
                  {200, 181, 1},
                  {200, 150, -1},
                  {200, 100, -1},
                  {200, 99, -1},  // sideways, up, up, a pixel
                  {0, 0, -1},
                  {0, 383, 1}},  // corners
                 seen);
    note("drive-mode movements showed: " + seen.str());
}

struct Entry {
    const char* name;
    const char* key;  // typed before entering drive mode; nullptr keeps the start run
    int direction;    // of the run in force on entering, restored on leaving; 0 for a stop
};
void PrintTo(const Entry& c, std::ostream* os) { *os << c.name; }

class DriveMode : public Pointer, public ::testing::WithParamInterface<Entry> {};

TEST_P(DriveMode, SecondClickRestoresTheRun) {
    const Entry& c = GetParam();
    move(256, 100);  // at the pointer pace, one frame a refresh, from here on
    if (c.key != nullptr) {
        app.key(c.key);
        app.record(Seconds{0.3});
    }
    app.click();
    app.record(Seconds{0.2});
    // Across the first movement: a step forward, or only a stop where a + or - run's flag cancels it.
    const auto moving = app.move_async(256, 140);
    const Recording first = app.record(Seconds{0.8});
    ASSERT_TRUE(moving->wait_exit(Seconds{10}));
    note(std::string{c.name} + ": across the first drive movement " + first.describe());
    ASSERT_FALSE(first.shown.empty());
    EXPECT_GT((first.shown.back().last - first.shown.back().first).count(), 0.3) << "no stop: " << first.describe();
    const int f0 = first.shown.back().slot;
    if (c.direction < 0) {
        EXPECT_EQ(first.forward_steps(), 0) << first.describe();
    } else if (c.direction > 0) {
        EXPECT_EQ(first.backward_steps(), 0) << first.describe();
    } else {
        EXPECT_EQ(first.slots().size(), 2u) << first.describe();
        EXPECT_EQ(first.forward_steps(), 1) << first.describe();
    }
    // A movement then steps one frame.
    app.move(256, 160);
    const int f1 = rest();
    EXPECT_EQ(f1, wrap(f0 + 1));
    // Well past the double-click time since the first click, so this is a click of its own.
    app.record(Seconds{0.6});
    app.click();
    const Recording r = app.record(Seconds{1});
    note(std::string{c.name} + ": after leaving drive mode " + r.describe());
    ASSERT_TRUE(app.child().running()) << "the second click ended the program";
    if (c.direction > 0) {
        EXPECT_GE(r.forward_steps(), kFastMinSteps) << r.describe();
        EXPECT_EQ(r.backward_steps(), 0) << r.describe();
    } else if (c.direction < 0) {
        EXPECT_GE(r.backward_steps(), kFastMinSteps) << r.describe();
        EXPECT_EQ(r.forward_steps(), 0) << r.describe();
    } else {
        EXPECT_EQ(r.slots(), std::vector<int>{f1}) << r.describe();
    }
}

INSTANTIATE_TEST_SUITE_P(Pointer, DriveMode,
                         ::testing::Values(Entry{"StartRun", nullptr, 1}, Entry{"PlusRun", "plus", 1},
                                           Entry{"MinusRun", "minus", -1}, Entry{"Stopped", "space", 0}),
                         [](const auto& info) { return std::string{info.param.name}; });

TEST_F(Pointer, HeldButtonReportsMovementsOffThePicture) {
    // Weston keeps a held pointer on its output, and puts windows anywhere on
    // it: the moves far above the window may have nowhere to go.
    if (app.desktop() == Desktop::Weston) GTEST_SKIP() << "no room above the window on a Wayland output";
    // Pressed over the picture and held: movements anywhere step, even above
    // the window. The press comes after the double-click time, or it would end the program.
    app.enter_drive_mode();
    app.xdo({"mousedown", "1"});
    const int f0 = rest();
    std::ostringstream seen;
    seen << f0;
    const int inside = expect_steps(f0, {{256, 100, -1}}, seen);
    // Out of the window (the step this move makes is checked by the next test).
    app.move(256, -40);
    const int out = rest();
    seen << " | out " << out;
    EXPECT_LE(std::abs(cycle_step(inside, out)), 1);
    expect_steps(out, {{256, -80, -1}, {-40, -80, 1}, {-60, -100, -1}, {600, 500, 1}, {-60, -120, -1}}, seen);
    // Released off the picture: no click, drive mode goes on; unheld movements off it are not reported.
    app.xdo({"mouseup", "1"});
    const int before = rest();
    seen << " | released " << before;
    app.move(256, -150);
    app.move(700, 100);
    const Recording quiet = app.record(Seconds{0.5});
    EXPECT_EQ(quiet.slots(), std::vector<int>{before}) << quiet.describe();
    // Back over the picture, lower than the last reported point: one step forward.
    app.move(256, 300);
    const int last = rest();
    seen << " -> " << last;
    EXPECT_EQ(last, wrap(before + 1));
    note("held-button movements showed: " + seen.str());
}

struct Crossing {
    const char* name;
    int from_x, from_y;  // where the button is pressed and held, in or out of the window
    int to_x, to_y;      // across the window's edge
    int step;
    bool at_once;  // the crossing follows the press within the same frame's hold
};
void PrintTo(const Crossing& c, std::ostream* os) { *os << c.name; }

class HeldCrossing : public Pointer, public ::testing::WithParamInterface<Crossing> {};

// One movement across the window's edge with the button held is one movement:
// one step, the way the pointer went, and nothing after it.
TEST_P(HeldCrossing, StepsOnceTheWayThePointerWent) {
    const Crossing& c = GetParam();
    app.enter_drive_mode();
    move(c.from_x, c.from_y);
    const int f = rest();
    std::unique_ptr<Child> moving;
    if (c.at_once) {
        moving = app.xdo_async({"mousedown", "1"});
        moving->wait_exit(Seconds{10});
        moving = app.move_async(c.to_x, c.to_y);
    } else {
        app.xdo({"mousedown", "1"});
        app.record(Seconds{0.1});
        moving = app.move_async(c.to_x, c.to_y);
    }
    const Recording r = app.record(Seconds{0.6});
    ASSERT_TRUE(moving->wait_exit(Seconds{10}));
    app.xdo({"mouseup", "1"});
    note(std::string{c.name} + ": " + r.describe());
    EXPECT_EQ(r.slots(), (std::vector<int>{f, wrap(f + c.step)})) << r.describe();
}

INSTANTIATE_TEST_SUITE_P(Pointer, HeldCrossing,
                         ::testing::Values(Crossing{"LeavingUpward", 256, 100, 256, -40, -1, false},
                                           Crossing{"LeavingLeftward", 100, 150, -50, 150, 1, false},
                                           Crossing{"LeavingUpwardAtOnce", 256, 100, 256, -40, -1, true},
                                           Crossing{"LeavingDownwardAtOnce", 256, 100, 256, 450, 1, true}),
                         [](const auto& info) { return std::string{info.param.name}; });

// ------------------------------------------------------------ double-click

// Where on the window a double-click ends the program, and how quick it must
// be; one over the picture's middle ends it in every phase (ending_test.cpp).

struct DoubleClick {
    const char* name;
    int x, y;
    int delay_ms;  // between the two clicks
    bool ends;
};
void PrintTo(const DoubleClick& c, std::ostream* os) { *os << c.name; }

class DoubleClicks : public Pointer, public ::testing::WithParamInterface<DoubleClick> {};

TEST_P(DoubleClicks, OverThePictureEndTheProgram) {
    const DoubleClick& c = GetParam();
    app.move(c.x, c.y);
    app.xdo({"click", "--repeat", "2", "--delay", std::to_string(c.delay_ms), "1"});
    if (c.ends) {
        EXPECT_EQ(app.clean_end(Seconds{5}), "");
        return;
    }
    EXPECT_FALSE(app.wait_exit(Seconds{1})) << "ended by two clicks that make no double-click";
    // Still the start run: off the picture at the start pace (no click
    // either); on it, two single clicks took drive mode on and off again.
    const Recording r = app.record(Seconds{1});
    if (control::over_frame(c.x + control::kAreaX, c.y + control::kAreaY)) {
        EXPECT_GE(r.forward_steps(), 3) << r.describe();
    } else {
        EXPECT_LE(r.forward_steps(), kStartPaceMaxSteps) << r.describe();
        EXPECT_GE(r.forward_steps(), 3) << r.describe();
    }
    EXPECT_EQ(r.backward_steps(), 0) << r.describe();
}

// The desktops here keep the usual double-click time, 500 ms: two clicks 700
// ms apart are two clicks.
INSTANTIATE_TEST_SUITE_P(Pointer, DoubleClicks,
                         ::testing::Values(DoubleClick{"Corner", 0, 0, 80, true},
                                           DoubleClick{"Border", -1, 100, 80, false},
                                           DoubleClick{"SlowerThanTheDesktopsTime", 256, 192, 700, false}),
                         [](const auto& info) { return std::string{info.param.name}; });

// A desktop's settings manager of the test's own, publishing a double-click
// time of `ms` as XSETTINGS (Net/DoubleClickTime) on the X server's screen 0;
// it publishes for as long as the harness's connection lives.
void publish_double_click_time(const XConnection& x, std::int32_t ms) {
    Display* dpy = x.get();
    const Window owner = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
    const std::string name = "Net/DoubleClickTime";
    std::vector<unsigned char> p = {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};  // LSB first, serial 0, one setting
    const auto add32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) p.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    p.insert(p.end(), {0, 0, static_cast<unsigned char>(name.size()), 0});  // an integer, its name's length
    p.insert(p.end(), name.begin(), name.end());
    while (p.size() % 4 != 0) p.push_back(0);
    add32(0);  // last change
    add32(static_cast<std::uint32_t>(ms));
    const Atom settings = x.atom("_XSETTINGS_SETTINGS");
    XChangeProperty(dpy, owner, settings, settings, 8, PropModeReplace, p.data(), static_cast<int>(p.size()));
    XSetSelectionOwner(dpy, x.atom("_XSETTINGS_S0"), owner, CurrentTime);
    XSync(dpy, False);
}

// Two clicks 300 ms apart: a double-click at the usual half second, two
// single clicks where the desktop says a double-click takes at most 150 ms.
TEST(PointerDesktopSettings, DoubleClickTimeFromTheDesktop) {
    for (const bool published : {false, true}) {
        App app;
        if (app.desktop() == Desktop::Weston) GTEST_SKIP() << "an X desktop's setting";
        if (published) publish_double_click_time(app.x(), 150);
        app.launch();
        app.wait_running();
        app.move(256, 192);
        app.xdo({"click", "--repeat", "2", "--delay", "300", "1"});
        if (published) {
            EXPECT_FALSE(app.wait_exit(Seconds{1})) << "ended by presses further apart than the desktop's time";
            app.key("Escape");
            EXPECT_EQ(app.clean_end(Seconds{5}), "");
        } else {
            EXPECT_EQ(app.clean_end(Seconds{5}), "") << "not ended by a double-click within half a second";
        }
    }
}

}  // namespace
}  // namespace e2e
