// The window as it opens, the animation it starts with, and the ways the
// program fails: its window destroyed, no display. (The user's ways to end
// it are in ending_test.cpp.)

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>

#include "control/layout.h"
#include "harness.h"

namespace e2e {
namespace {

using control::kClientHeight;
using control::kClientWidth;

TEST(Window, OpensWithItsCaptionAtAFixedSize) {
    App app;
    app.launch();
    const WindowInfo& w = app.info();
    EXPECT_EQ(w.wm_name, App::kCaption);
    EXPECT_EQ(w.net_wm_name, App::kCaption);
    // Twice the size on a dense screen.
    const int scale = app.xvfb().screen().scale;
    EXPECT_EQ(w.width, kClientWidth * scale);
    EXPECT_EQ(w.height, kClientHeight * scale);
    // A Wayland toplevel's size bounds count the title bar drawn around it.
    if (app.desktop() == Desktop::Weston) return;
    // Not resizable: the size hints pin both bounds to the client size.
    ASSERT_TRUE(w.has_min && w.has_max);
    EXPECT_EQ(w.min_w, w.width);
    EXPECT_EQ(w.min_h, w.height);
    EXPECT_EQ(w.max_w, w.width);
    EXPECT_EQ(w.max_h, w.height);
}

TEST(Window, FrameSitsInASunkenTwoToneBorder) {
    App app;
    app.launch();
    app.wait_running();
    EXPECT_EQ(app.edge_differences(), 0) << "pixels off the sunken edge";
}

TEST(Window, ShowsFrameZeroBeforeTheOtherFramesLoad) {
    App app;
    // Loading held after frame 0: the first picture in the window must be it.
    app.start_in(Phase::Loading);
    const auto img = app.grab_area();
    ASSERT_TRUE(img);
    EXPECT_LT(App::frames(app.scale()).distance(*img, 0), 0.5);
}

TEST(Window, RunsForwardFromFrameZeroAtTheStartPace) {
    App app;
    app.launch();
    // From the window's appearance until the animation has gone through a few frames.
    const Recording r = app.record(Seconds{4}, [](const Recording& r) {
        int seen = 0;
        for (const auto& s : r.shown) seen += s.slot >= 0;
        return seen >= 9;
    });
    note("after launch the screen showed (slot@seconds): " + r.describe());
    // Anything before the first frame is the blank window. Frame 0 is on
    // screen only while the other seventeen load, a few milliseconds in which
    // the X server is busy taking them in and may answer this test only
    // after it (the test above holds the loading to see it).
    auto first = std::find_if(r.shown.begin(), r.shown.end(), [](const Shown& s) { return s.slot >= 0; });
    ASSERT_NE(first, r.shown.end());
    ASSERT_LE(first->slot, 1) << r.describe();
    const Seconds to_first = (r.start - app.child().started()) + first->first;
    note("process start to frame " + std::to_string(first->slot) + " on screen: " +
         std::to_string(to_first.count() * 1000) + " ms");

    std::vector<const Shown*> frames;
    for (auto it = first; it != r.shown.end(); ++it)
        if (it->slot >= 0) frames.push_back(&*it);
    std::vector<int> slots;
    for (const Shown* s : frames) slots.push_back(s->slot);
    // Holds of the frames seen from start to end, after loading.
    std::vector<double> holds;
    for (std::size_t i = 1; i + 1 < frames.size(); ++i)
        holds.push_back((frames[i + 1]->first - frames[i]->first).count());
    std::vector<int> expected(slots.size());
    for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = first->slot + static_cast<int>(i);
    EXPECT_EQ(slots, expected) << r.describe();

    // About 0.2 s a frame; wide bounds, the machine is shared.
    ASSERT_GE(holds.size(), 5u);
    std::sort(holds.begin(), holds.end());
    const double median = holds[holds.size() / 2];
    note("median hold at the start pace: " + std::to_string(median) + " s");
    EXPECT_GT(median, 0.12);
    EXPECT_LT(median, 0.4);

    // What is on screen is the frame itself, not something near it.
    const auto img = app.grab_area();
    ASSERT_TRUE(img);
    const FrameBook& book = App::frames(app.scale());
    const auto m = book.identify(*img);
    ASSERT_GE(m.slot, 0);
    EXPECT_LT(book.distance(*img, m.slot), 0.5);
}

TEST(Window, DestroyedByAnotherClientEndsWithOneLineAndStatusOne) {
    App app;
    if (app.desktop() == Desktop::Weston) GTEST_SKIP() << "only X lets another client destroy the window";
    app.launch();
    app.wait_running();
    app.xdo({"windowclose", std::to_string(app.window())});
    EXPECT_EQ(app.failed_end(Seconds{5}), "");
}

// A display number nobody serves: neither a socket nor a lock file.
std::string dead_display() {
    for (int n = 990;; ++n) {
        struct stat st {};
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
        const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
        if (stat(socket.c_str(), &st) != 0 && stat(lock.c_str(), &st) != 0) return ":" + std::to_string(n);
    }
}

struct NoDisplayCase {
    const char* name;
    std::map<std::string, std::optional<std::string>> env;
};
void PrintTo(const NoDisplayCase& c, std::ostream* os) { *os << c.name; }

class WithoutDisplay : public ::testing::TestWithParam<NoDisplayCase> {};

TEST_P(WithoutDisplay, OneLineOnStderrAndStatusOne) {
    auto env = GetParam().env;
    if (env.count("DISPLAY") && env["DISPLAY"] == "dead") env["DISPLAY"] = dead_display();
    // A session's runtime folder, without which the Wayland library prints a line of its own.
    char runtime[] = "/tmp/shortstroke-e2e-runtime-XXXXXX";
    if (env.count("XDG_RUNTIME_DIR")) {
        ASSERT_NE(mkdtemp(runtime), nullptr);
        env["XDG_RUNTIME_DIR"] = runtime;
    }
    env.emplace("SDL_VIDEODRIVER", std::nullopt);
    env.emplace("WAYLAND_DISPLAY", std::nullopt);
    env.emplace("DISPLAY", std::nullopt);
    Child c{{program_path()}, env};
    const auto status = c.wait_exit(Seconds{15});
    ASSERT_TRUE(status) << "still running";
    EXPECT_EQ(*status, 1);
    const std::string err = c.stderr_text();
    note("stderr: " + err.substr(0, err.find('\n')));
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_GT(err.size(), 1u);
    EXPECT_EQ(err.back(), '\n');
    if (env.count("XDG_RUNTIME_DIR")) rmdir(runtime);
}

INSTANTIATE_TEST_SUITE_P(Window, WithoutDisplay,
                         ::testing::Values(NoDisplayCase{"Unset", {}}, NoDisplayCase{"Empty", {{"DISPLAY", ""}}},
                                           NoDisplayCase{"Dead", {{"DISPLAY", "dead"}}},
                                           NoDisplayCase{"DeadWayland",
                                                         {{"WAYLAND_DISPLAY", "shortstroke-e2e-none"},
                                                          {"XDG_RUNTIME_DIR", "fresh"}}}),
                         [](const auto& info) { return std::string{info.param.name}; });

}  // namespace
}  // namespace e2e
