// The program as a process on a private Xvfb (the end-to-end harness): the
// window's close request ends it with status 0 in every phase, an X server
// that dies under it ends it promptly with a message, and a flood of input
// neither loses an end request nor keeps the memory it took.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "harness.h"

using namespace e2e;

namespace {

// Brings the running program into one of its phases.
struct Phase {
    const char* name;
    void (*enter)(App&);
};
void PrintTo(const Phase& p, std::ostream* os) { *os << p.name; }

void start_pace(App&) {}

void full_pace(App& a) {
    // A pointer has to move within the picture to be seen; it comes to rest
    // on the top-left pixel, where each frame is held one refresh.
    a.move(8, 8);
    a.move(0, 0);
}

void stopped(App& a) {
    a.key("space");  // one step forward, then stop
    ASSERT_TRUE(a.settle(Seconds{0.6}, Seconds{10})) << "the animation did not stop";
}

void drive_mode(App& a) {
    a.move(256, 192);
    a.click();
    a.move(256, 220);  // one step in drive mode, which also stops the run
    ASSERT_TRUE(a.settle(Seconds{0.6}, Seconds{10})) << "drive mode did not settle";
}

const Phase kStartPace{"StartPace", start_pace};
const Phase kFullPace{"FullPace", full_pace};
const Phase kStopped{"Stopped", stopped};
const Phase kDriveMode{"DriveMode", drive_mode};

std::string name_of(const testing::TestParamInfo<Phase>& info) { return info.param.name; }

class CloseRequest : public testing::TestWithParam<Phase> {};

TEST_P(CloseRequest, EndsWithStatusZero) {
    App app;
    app.launch();
    app.wait_running();
    GetParam().enter(app);
    app.close();
    const auto status = app.wait_exit(Seconds{5});
    ASSERT_TRUE(status) << "still running after the close request";
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(app.stderr_text(), "");
}

// Running at the start pace is the end-to-end tests' case already.
INSTANTIATE_TEST_SUITE_P(Robust, CloseRequest, testing::Values(kStopped, kDriveMode, kFullPace), name_of);

TEST(CloseRequestWhileLoading, EndsWithStatusZeroBeforeTheAnimationRuns) {
    App app;
    app.launch();
    // Loading lasts some tens of milliseconds once the window is up: the
    // program is paused at once, and the request sent into the pause.
    app.child().signal(SIGSTOP);
    const int on_screen = app.frame().slot;
    if (on_screen > 0) {
        app.child().signal(SIGCONT);
        GTEST_SKIP() << "loading was over before the program could be paused (frame " << on_screen << " shown)";
    }
    app.close();
    const Recording r = app.record_resumed(Seconds{5}, [&](const Recording&) { return !app.child().running(); });
    const auto status = app.wait_exit(Seconds{5});
    ASSERT_TRUE(status) << "still running after the close request";
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(app.stderr_text(), "");
    // The loop's first iteration shows frame 1 before it looks at events.
    const auto seen = r.slots();
    EXPECT_EQ(std::find(seen.begin(), seen.end(), 1), seen.end()) << r.describe();
}

struct Death {
    Phase phase;
    int signal;
};
void PrintTo(const Death& d, std::ostream* os) { *os << d.phase.name << "/" << d.signal; }

class ServerDies : public testing::TestWithParam<Death> {};

TEST_P(ServerDies, ProgramEndsPromptlyWithAMessage) {
    App app;
    app.launch();
    app.wait_running();
    GetParam().phase.enter(app);
    const std::string display = app.xvfb().display();

    const auto killed = Clock::now();
    app.kill_server(GetParam().signal);
    // A hold at the start pace is 0.2 s: the next look at the connection
    // comes within it. Neither spinning nor hanging gets out of here.
    const auto status = app.wait_exit(Seconds{3});
    ASSERT_TRUE(status) << "still running 3 s after the X server died";
    const double after = Seconds{Clock::now() - killed}.count();
    EXPECT_EQ(*status, 1);
    const std::string err = app.stderr_text();
    EXPECT_NE(err.find(display), std::string::npos) << "no word of the lost display " << display << ": " << err;
    note("ended " + std::to_string(after) + " s after the server, status " + std::to_string(*status) +
         ", stderr: " + err);
}

INSTANTIATE_TEST_SUITE_P(Robust, ServerDies,
                         testing::Values(Death{kStartPace, SIGKILL}, Death{kFullPace, SIGKILL},
                                         Death{kStopped, SIGKILL}, Death{kDriveMode, SIGKILL},
                                         Death{kFullPace, SIGTERM}),
                         [](const testing::TestParamInfo<Death>& info) {
                             return std::string{info.param.phase.name} +
                                    (info.param.signal == SIGKILL ? "Killed" : "Terminated");
                         });

// Weston with its X11 back end, ended under the program: on Wayland as on X,
// a lost display is a failure, said in one line.
class CompositorDies : public testing::TestWithParam<int> {};

TEST_P(CompositorDies, ProgramEndsWithOneLineAndStatusOne) {
    App app{Desktop::Weston};
    app.launch();
    app.wait_running();
    app.kill_desktop(GetParam());
    const auto status = app.wait_exit(Seconds{5});
    ASSERT_TRUE(status) << "still running 5 s after the compositor was ended";
    EXPECT_EQ(*status, 1);
    const std::string err = app.stderr_text();
    note("stderr: " + err);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("Wayland display"), std::string::npos) << err;
}

INSTANTIATE_TEST_SUITE_P(Robust, CompositorDies, testing::Values(SIGTERM, SIGKILL),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string{info.param == SIGKILL ? "Killed" : "Terminated"};
                         });

// ------------------------------------------------------------ input floods

constexpr int kFloodKeys = 40'000;

// Presses and releases of a key the program ignores, sent through XTEST as
// fast as the X server takes them.
Clock::time_point flood(App& app) {
    const auto start = Clock::now();
    app.x().key_flood("a", kFloodKeys);
    const double took = Seconds{Clock::now() - start}.count();
    note(std::to_string(kFloodKeys) + " key presses sent in " + std::to_string(took) + " s");
    return Clock::now();
}

struct EndRequest {
    const char* name;
    void (*send)(App&);
};
void PrintTo(const EndRequest& e, std::ostream* os) { *os << e.name; }

class AfterAKeyFlood : public testing::TestWithParam<EndRequest> {};

// The request comes while the program still has the flood to read.
TEST_P(AfterAKeyFlood, AnEndRequestEndsWithinASecond) {
    App app;
    app.launch();
    app.wait_running();
    const double cpu_before = app.child().cpu_seconds();
    const long rss_before = app.child().memory_kb("VmRSS");
    flood(app);
    const auto sent = Clock::now();
    GetParam().send(app);
    const auto status = app.wait_exit(Seconds{30});
    const double after = Seconds{Clock::now() - sent}.count();
    note(std::string{GetParam().name} + " acted on after " + std::to_string(after) + " s; memory before the flood " +
         std::to_string(rss_before / 1024) + " MB");
    ASSERT_TRUE(status) << "still running 30 s after the end request; CPU since the flood "
                        << app.child().cpu_seconds() - cpu_before << " s, resident "
                        << app.child().memory_kb("VmRSS") / 1024 << " MB";
    EXPECT_LT(after, 1.0);
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(app.stderr_text(), "");
}

INSTANTIATE_TEST_SUITE_P(Robust, AfterAKeyFlood,
                         testing::Values(EndRequest{"Escape", [](App& a) { a.x().key_flood("Escape", 1); }},
                                         EndRequest{"Sigterm", [](App& a) { a.child().signal(SIGTERM); }}),
                         [](const auto& info) { return std::string{info.param.name}; });

TEST(KeyFlood, MemoryReturnsBelow40MbOnceHandled) {
    App app;
    app.launch();
    app.wait_running();
    const double cpu_before = app.child().cpu_seconds();
    const auto sent = flood(app);
    // Handled once the program has been back to the start pace's near-idle
    // CPU for two seconds: it may wait a moment for the X server first.
    double cpu = app.child().cpu_seconds();
    long rss = app.child().memory_kb("VmRSS");
    int idle = 0;  // half-seconds in a row
    while (!(idle >= 4 && rss < 40 * 1024)) {
        ASSERT_EQ(app.ended(), "");
        ASSERT_LT(Clock::now() - sent, Seconds{40})
            << (idle >= 4 ? "handled, but " : "still busy, and ") << rss / 1024 << " MB resident 40 s after the flood";
        std::this_thread::sleep_for(Seconds{0.5});
        const double now = app.child().cpu_seconds();
        idle = now - cpu < 0.1 ? idle + 1 : 0;
        cpu = now;
        rss = app.child().memory_kb("VmRSS");
    }
    note("flood handled after " + std::to_string(Seconds{Clock::now() - sent}.count()) + " s, " +
         std::to_string(cpu - cpu_before) + " s of CPU; resident " + std::to_string(rss / 1024) + " MB, peak " +
         std::to_string(app.child().memory_kb("VmHWM") / 1024) + " MB");
}

}  // namespace

// ------------------------------------------------------------ a backlog of pointer movements

// Movements sent while the program is stopped, over the picture and back and
// forth between two points, as fast as the X server takes them.
void flood_stopped(App& app, std::pair<int, int> a, std::pair<int, int> b, int count) {
    const WindowInfo& w = app.info();
    const auto on_screen = [&](std::pair<int, int> p) { return std::pair{w.x + App::kAreaX + p.first, w.y + App::kAreaY + p.second}; };
    const auto start = Clock::now();
    app.x().pointer_flood(on_screen(a), on_screen(b), count);
    note(std::to_string(count) + " movements sent in " + std::to_string(Seconds{Clock::now() - start}.count()) + " s");
}

// All of them reach the program when it resumes, and ESC behind them ends it.
// What that costs is printed (docs/performance.md keeps the figures);
// SHORTSTROKE_FLOOD_MOVES sets another number of movements.
TEST(PointerBacklog, EscBehindAMillionMovementsEndsTheProgram) {
    const char* count = std::getenv("SHORTSTROKE_FLOOD_MOVES");
    const int moves = count != nullptr ? std::atoi(count) : 1'000'000;
    App app;
    app.launch();
    app.wait_running();
    app.child().signal(SIGSTOP);
    flood_stopped(app, {100, 100}, {101, 120}, moves);
    const long before = app.child().memory_kb("VmHWM");
    const auto resumed = Clock::now();
    app.child().signal(SIGCONT);
    app.x().key_flood("Escape", 1);
    const auto status = app.wait_exit(Seconds{120});
    ASSERT_TRUE(status) << "still running 120 s after ESC";
    note("ESC acted on " + std::to_string(Seconds{Clock::now() - resumed}.count()) +
         " s after the program resumed; peak resident memory (VmHWM) " + std::to_string(before / 1024) +
         " MB before the movements, " + std::to_string(app.child().peak_kb() / 1024) + " MB in all");
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(app.stderr_text(), "");
}

// A click amid the backlog keeps its place between the movements: the ones
// before it set the pace, the ones after it drive, and the last of them is
// the one the next movement is compared with.
TEST(PointerBacklog, AClickAmidTheMovementsKeepsItsPlace) {
    App app;
    app.launch();
    app.wait_running();
    app.move(256, 200);
    app.child().signal(SIGSTOP);
    flood_stopped(app, {256, 220}, {256, 200}, 3000);
    app.click();  // drive mode
    flood_stopped(app, {256, 200}, {256, 220}, 3001);
    app.child().signal(SIGCONT);
    // Driven, the run has stopped; free, it would run at the pointer's pace.
    const auto f = app.settle(Seconds{0.5}, Seconds{20});
    ASSERT_TRUE(f) << "still running after the backlog: the click was lost, or came after the movements";
    ASSERT_EQ(app.ended(), "");
    // The last movement was to 200: 210 is below it, one step forward.
    app.move(256, 210);
    EXPECT_EQ(app.settle(Seconds{0.3}, Seconds{5}), wrap(*f + 1));
}
