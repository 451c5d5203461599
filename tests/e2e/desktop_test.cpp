// What a desktop does to the window: size changes, fullscreen, minimising, the
// window manager's close, a screen too small for it, unusual visuals and the
// screensaver. Each case chooses the desktop it needs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "control/layout.h"
#include "harness.h"

namespace e2e {
namespace {

using control::kClientHeight;
using control::kClientWidth;

std::string id_of(const App& a) { return std::to_string(a.window()); }

// Mean difference between a picture of the display area's top-left part and
// the same part of frame `slot`.
double part_distance(const Image& img, int slot) {
    const Image ref = App::frames().image(slot);
    long sum = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            for (int c = 0; c < 3; ++c) sum += std::abs(img.at(x, y)[c] - ref.at(x, y)[c]);
    return static_cast<double>(sum) / (3.0 * img.width * img.height);
}

// A client area's size and place on the screen; a place of -1 is any.
struct Geometry {
    int width, height, x = -1, y = -1;
};

// Waits until the client area has the given geometry; its geometry then.
WindowInfo wait_geometry(App& a, const Geometry& g) {
    std::optional<WindowInfo> i;
    const auto fits = [&] {
        return i && i->width == g.width && i->height == g.height && (g.x < 0 || i->x == g.x) &&
               (g.y < 0 || i->y == g.y);
    };
    for (const auto until = Clock::now() + Seconds{5}; Clock::now() < until;) {
        i = a.x().info(a.window());
        if (fits()) return *i;
        std::this_thread::sleep_for(Seconds{0.01});
    }
    ADD_FAILURE() << "the client area did not become " << g.width << "x" << g.height << " at " << g.x << "," << g.y
                  << "; it is "
                  << (i ? std::to_string(i->width) + "x" + std::to_string(i->height) + " at " + std::to_string(i->x) +
                              "," + std::to_string(i->y)
                        : "gone");
    return i.value_or(WindowInfo{});
}

// ------------------------------------------------------------ size changes

// A change the window goes through and back. Without a window manager an
// X client's size is imposed as a tiling manager imposes it: openbox keeps to
// the fixed size the window asks for, even fullscreen.
struct Change {
    const char* name;
    Desktop desktop;
    void (*go)(App&);
    void (*back)(App&);
    Geometry there;  // a width of 0: off screen, nothing to see there
};
void PrintTo(const Change& c, std::ostream* os) { *os << c.name; }

void resize(App& a, int w, int h) { a.xdo({"windowsize", id_of(a), std::to_string(w), std::to_string(h)}); }
void restore_size(App& a) { resize(a, kClientWidth, kClientHeight); }
void fullscreen(App& a, long add) {
    a.x().ask_wm(a.window(), "_NET_WM_STATE", {add, static_cast<long>(a.x().atom("_NET_WM_STATE_FULLSCREEN")), 0});
}

const Change kChanges[] = {
    {"Larger", Desktop::Bare, [](App& a) { resize(a, 800, 600); }, restore_size, {800, 600}},
    {"Smaller", Desktop::Bare, [](App& a) { resize(a, 200, 150); }, restore_size, {200, 150}},
    {"OnePixelMore", Desktop::Bare, [](App& a) { resize(a, 517, 387); }, restore_size, {517, 387}},
    {"OffScreenAndBack",
     Desktop::Bare,
     [](App& a) {
         a.xdo({"windowmove", id_of(a), "-510", "-380"});
     },
     [](App& a) {
         a.xdo({"windowmove", id_of(a), "100", "100"});
     },
     {0, 0}},
    // Undecorated in the screen's corner, still at its own size.
    {"Fullscreen",
     Desktop::Openbox,
     [](App& a) { fullscreen(a, 1); },
     [](App& a) { fullscreen(a, 0); },
     {kClientWidth, kClientHeight, 0, 0}},
};

class SizeChange : public testing::TestWithParam<Change> {};

// The animation is stopped first: nothing but the handling of the change
// itself can then bring the right frame back to the screen.
TEST_P(SizeChange, KeepsTheCurrentFrameAtItsPlace) {
    const Change& c = GetParam();
    App app{c.desktop};
    app.launch();
    app.wait_running();
    const int f = app.stop();

    c.go(app);
    const Geometry& g = c.there;
    const WindowInfo there = g.width > 0 ? wait_geometry(app, g) : WindowInfo{};
    std::this_thread::sleep_for(Seconds{0.5});
    ASSERT_EQ(app.ended(), "");
    if (g.width == 0) {
        // Off screen: nothing to read.
    } else if (g.width >= kClientWidth && g.height >= kClientHeight) {
        EXPECT_EQ(app.settle(Seconds{0.3}, Seconds{3}), f) << "not the current frame at (2, 2)";
        // Around the frame and its border, one plain colour.
        const auto img = app.x().grab(app.window(), 0, 0, there.width, there.height);
        ASSERT_TRUE(img);
        const auto fill = img->at(there.width - 1, there.height - 1);
        int odd = 0;
        for (int y = 0; y < there.height; ++y)
            for (int x = y < kClientHeight ? kClientWidth : 0; x < there.width; ++x) odd += img->at(x, y) != fill;
        EXPECT_EQ(odd, 0) << "pixels around the frame that differ from the fill";
    } else {
        const auto img = app.x().grab(app.window(), App::kAreaX, App::kAreaY, there.width - App::kAreaX,
                                      there.height - App::kAreaY);
        ASSERT_TRUE(img);
        EXPECT_LT(part_distance(*img, f), FrameBook::kMatchLimit) << "not the top-left part of the current frame";
    }

    c.back(app);
    wait_geometry(app, {kClientWidth, kClientHeight});
    std::this_thread::sleep_for(Seconds{0.5});
    ASSERT_EQ(app.ended(), "");
    EXPECT_EQ(app.settle(Seconds{0.7}, Seconds{3}), f) << "not the current frame, or the animation moved";
    const auto img = app.grab_area();
    ASSERT_TRUE(img);
    EXPECT_LT(App::frames().distance(*img, f), 0.5);
}

INSTANTIATE_TEST_SUITE_P(Desktop, SizeChange, testing::ValuesIn(kChanges),
                         [](const auto& info) { return std::string{info.param.name}; });

// Sizes a tiling manager may impose, down to a pixel, while the animation
// runs: at each the program keeps running (the frame's update then lies
// partly or wholly outside the window), and back at its own size the running
// frames show at (2, 2) again.
TEST(DesktopTinySizes, KeepRunningAndShowTheFramesAgainAfterwards) {
    App app{Desktop::Bare};
    app.launch();
    app.wait_running();
    const Geometry sizes[] = {{kClientWidth, 1}, {1, kClientHeight}, {1, 1}, {kClientWidth, kClientHeight}};
    for (const Geometry& g : sizes) {
        resize(app, g.width, g.height);
        wait_geometry(app, g);
        // Three frames' time at the start pace.
        std::this_thread::sleep_for(Seconds{0.6});
        ASSERT_EQ(app.ended(), "") << "at " << g.width << "x" << g.height;
    }
    const Recording r = app.record(Seconds{1.2});
    note("back at " + std::to_string(kClientWidth) + "x" + std::to_string(kClientHeight) + ": " + r.describe());
    EXPECT_GE(r.shown.front().slot, 0) << r.describe();
    EXPECT_GE(r.forward_steps(), 3) << r.describe();
    EXPECT_EQ(r.backward_steps(), 0) << r.describe();
}

// ------------------------------------------------------------ minimise

struct Minimised {
    const char* name;
    bool running;
};
void PrintTo(const Minimised& c, std::ostream* os) { *os << c.name; }

class Minimise : public testing::TestWithParam<Minimised> {};

TEST_P(Minimise, RestoredShowsTheCurrentFrame) {
    App app{Desktop::Openbox};
    app.launch();
    app.wait_running();
    const int before = GetParam().running ? app.frame().slot : app.stop();
    ASSERT_GE(before, 0);

    const auto id = id_of(app);
    app.xdo({"windowminimize", id});
    for (const auto until = Clock::now() + Seconds{5}; app.x().info(app.window())->viewable;)
        ASSERT_LT(Clock::now(), until) << "the window was not minimised";
    // Seven frames' time at the start pace.
    std::this_thread::sleep_for(Seconds{1.4});
    ASSERT_EQ(app.ended(), "");
    app.xdo({"windowactivate", id});
    for (const auto until = Clock::now() + Seconds{5}; !app.x().info(app.window())->viewable;)
        ASSERT_LT(Clock::now(), until) << "the window was not restored";

    // A blank moment before the program redraws is fine; a stale frame is not.
    const Recording r = app.record(Seconds{3}, [](const Recording& r) { return r.shown.back().slot >= 0; });
    const int first = r.shown.back().slot;
    ASSERT_GE(first, 0) << r.describe();
    if (GetParam().running) {
        // Nothing ran unseen: it goes on from about where it was minimised,
        // and at once.
        EXPECT_LE(cycle_step(before, first), 2) << "minimised on " << before << ", restored " << r.describe();
        EXPECT_GE(cycle_step(before, first), 0) << "minimised on " << before << ", restored " << r.describe();
        const Recording on = app.record(Seconds{1.0});
        EXPECT_GE(on.forward_steps(), 2) << "not moving again after it was restored: " << on.describe();
    } else {
        EXPECT_EQ(first, before) << r.describe();
        EXPECT_EQ(app.settle(Seconds{0.7}, Seconds{3}), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Desktop, Minimise, testing::Values(Minimised{"Running", true}, Minimised{"Stopped", false}),
                         [](const auto& info) { return std::string{info.param.name}; });

// Nobody sees a minimised window: at full pace it shows nothing and sleeps
// until it is restored, then runs on at once.
TEST(DesktopMinimised, SleepsAtFullPaceAndRunsOnOnceRestored) {
    App app{Desktop::Openbox};
    app.start_in(Phase::FullPace);
    const auto id = id_of(app);
    app.xdo({"windowminimize", id});
    for (const auto until = Clock::now() + Seconds{5}; app.x().info(app.window())->viewable;)
        ASSERT_LT(Clock::now(), until) << "the window was not minimised";
    std::this_thread::sleep_for(Seconds{0.3});
    const long long woken_before = app.child().wake_ups();
    const double cpu_before = app.child().cpu_seconds();
    std::this_thread::sleep_for(Seconds{3});
    const long long woken = app.child().wake_ups() - woken_before;
    const double cpu = app.child().cpu_seconds() - cpu_before;
    note("minimised at full pace: " + std::to_string(woken) + " wake-ups and " + std::to_string(cpu) +
         " s of CPU in 3 s");
    ASSERT_EQ(app.ended(), "");
    EXPECT_LE(woken, 6) << "woken more than twice a second while minimised";

    app.xdo({"windowactivate", id});
    for (const auto until = Clock::now() + Seconds{5}; !app.x().info(app.window())->viewable;)
        ASSERT_LT(Clock::now(), until) << "the window was not restored";
    const Recording r = app.record(Seconds{1.0});
    EXPECT_GE(r.forward_steps(), 3) << "not at full pace within a second of being restored: " << r.describe();
}

// ------------------------------------------------------------ the window manager

TEST(DesktopWindowManager, CloseFromTheWindowManagerEndsWithStatusZero) {
    App app{Desktop::Openbox};
    app.launch();
    app.wait_running();
    // What openbox's close button and its menus do, asked as a pager asks.
    app.x().ask_wm(app.window(), "_NET_CLOSE_WINDOW", {CurrentTime, 2, 0});
    EXPECT_EQ(app.clean_end(Seconds{5}), "");
}

TEST(DesktopSmallScreen, PutsTheWindowsTopLeftOnScreen) {
    App app{Desktop::Bare, Screen{400, 300, 24, {}}};
    app.launch();
    const WindowInfo& w = app.info();
    note("window at " + std::to_string(w.x) + "," + std::to_string(w.y) + " on a 400x300 screen");
    EXPECT_GE(w.x, 0);
    EXPECT_GE(w.y, 0);
    EXPECT_LT(w.x + App::kAreaX, 400);
    EXPECT_LT(w.y + App::kAreaY, 300);
}

// ------------------------------------------------------------ visuals

struct Visual {
    const char* name;
    Screen screen;
};
void PrintTo(const Visual& v, std::ostream* os) { *os << v.name; }

class Visuals : public testing::TestWithParam<Visual> {};

TEST_P(Visuals, ShowTheFramesInTheirColours) {
    App app{Desktop::Bare, GetParam().screen};
    app.launch();
    app.wait_running();
    const auto img = app.grab_area();
    ASSERT_TRUE(img);
    const auto m = App::frames().identify(*img);
    ASSERT_GE(m.slot, 0);
    // Fewer bits per channel round the colours: within a few steps of 255.
    const double d = App::frames().distance(*img, m.slot);
    note(std::string{GetParam().name} + ": mean difference from frame " + std::to_string(m.slot) + ": " +
         std::to_string(d));
    EXPECT_LT(d, 4.0);
    EXPECT_EQ(app.ended(), "");
}

INSTANTIATE_TEST_SUITE_P(Desktop, Visuals,
                         testing::Values(Visual{"Depth15", {1280, 1024, 15, {}}},
                                         Visual{"Depth16", {1280, 1024, 16, {}}},
                                         Visual{"Depth30", {1280, 1024, 30, {}}},
                                         Visual{"DirectColor", {1280, 1024, 24, {"-cc", "5"}}},
                                         Visual{"NoSharedMemory", {1280, 1024, 24, {"-extension", "MIT-SHM"}}}),
                         [](const auto& info) { return std::string{info.param.name}; });

// Eight bits of colour map cannot show the frames as they are: the program
// either runs on them or says in one line that it cannot.
TEST(DesktopDepth8, RunsOrSaysWhyInOneLine) {
    App app{Desktop::Bare, Screen{1280, 1024, 8, {}}};
    std::string not_found;
    try {
        app.launch();
    } catch (const std::exception& e) {
        not_found = e.what();
    }
    // The window can appear before the program finds that it cannot draw on
    // it, so a found window does not yet mean a running program.
    if (const auto status = app.wait_exit(not_found.empty() ? Seconds{2} : Seconds{5})) {
        const std::string err = app.stderr_text();
        note("status " + std::to_string(*status) + ", stderr: " + err);
        EXPECT_EQ(*status, 1);
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find('8'), std::string::npos) << "the line does not name the visual's depth: " << err;
        return;
    }
    ASSERT_EQ(not_found, "") << "no window, yet the program still runs";
    app.key("Escape");
    const auto status = app.wait_exit(Seconds{5});
    ASSERT_TRUE(status) << "still running after ESC";
    EXPECT_EQ(*status, 0);
}

// ------------------------------------------------------------ the screensaver

TEST(DesktopScreensaver, StartsWhileTheAnimationRuns) {
    App app{Desktop::Bare};
    app.launch();
    app.wait_running();
    // As `xset s 3 0`: blank after 3 s without input.
    app.x().set_screensaver(3);
    const auto set = Clock::now();
    while (!app.x().screensaver_on()) {
        ASSERT_EQ(app.ended(), "");
        ASSERT_LT(Clock::now() - set, Seconds{15}) << "no screensaver 15 s after a 3 s timeout was set";
        std::this_thread::sleep_for(Seconds{0.1});
    }
    note("screensaver on after " + std::to_string(Seconds{Clock::now() - set}.count()) + " s");
    EXPECT_EQ(app.ended(), "");
}

}  // namespace
}  // namespace e2e
