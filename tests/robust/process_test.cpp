// The program as a process on a private Xvfb (the end-to-end harness): an
// end request meets an X server that stalls, an X server or a compositor
// that dies under it ends it promptly with a message, and a flood of input
// neither loses an end request nor keeps the memory it took. (The user's
// ways to end it, in each phase, are in tests/e2e/ending_test.cpp.)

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

// ------------------------------------------------------------ a stalling X server

// The X server stops for 0.3 s right after an end request, as a busy server
// may: the program ends while its requests wait, and the server answers them
// as the window goes. It must end cleanly however the two meet; each ending
// is tried often enough to catch a fault that shows once in twenty runs.
constexpr int kStallRuns = 60;

class EndDuringAServerStall : public testing::TestWithParam<Ending> {};

TEST_P(EndDuringAServerStall, EndsCleanlyEveryTime) {
    App app;
    int failures = 0;
    std::string first;
    for (int run = 1; run <= kStallRuns; ++run) {
        app.start_in(Phase::Running);
        app.end_by(GetParam());
        app.xvfb().server().signal(SIGSTOP);
        std::this_thread::sleep_for(Seconds{0.3});
        app.xvfb().server().signal(SIGCONT);
        if (const std::string how = app.clean_end(Seconds{5}); !how.empty() && failures++ == 0)
            first = "run " + std::to_string(run) + ": " + how;
    }
    note(std::to_string(failures) + " of " + std::to_string(kStallRuns) + " runs failed" +
         (first.empty() ? "" : ", first " + first));
    EXPECT_EQ(failures, 0) << first;
}

INSTANTIATE_TEST_SUITE_P(Robust, EndDuringAServerStall,
                         testing::Values(Ending::Escape, Ending::CloseControl, Ending::Sigterm),
                         [](const testing::TestParamInfo<Ending>& info) { return std::string{name_of(info.param)}; });

// ------------------------------------------------------------ a display that dies

struct Death {
    Phase phase;
    int signal;
};
void PrintTo(const Death& d, std::ostream* os) { *os << name_of(d.phase) << "/" << d.signal; }

class ServerDies : public testing::TestWithParam<Death> {};

TEST_P(ServerDies, ProgramEndsPromptlyWithAMessage) {
    App app;
    app.start_in(GetParam().phase);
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
                         testing::Values(Death{Phase::Running, SIGKILL}, Death{Phase::FullPace, SIGKILL},
                                         Death{Phase::Stopped, SIGKILL}, Death{Phase::DriveMode, SIGKILL},
                                         Death{Phase::FullPace, SIGTERM}),
                         [](const testing::TestParamInfo<Death>& info) {
                             return std::string{name_of(info.param.phase)} +
                                    (info.param.signal == SIGKILL ? "Killed" : "Terminated");
                         });

// Weston with its X11 back end, ended under the program: on Wayland as on X,
// a lost display is a failure, said in one line.
class CompositorDies : public testing::TestWithParam<int> {};

TEST_P(CompositorDies, ProgramEndsWithOneLineAndStatusOne) {
    App app{Desktop::Weston};
    app.start_in(Phase::Running);
    app.kill_desktop(GetParam());
    std::string line;
    EXPECT_EQ(app.failed_end(Seconds{5}, &line), "");
    EXPECT_NE(line.find("Wayland display"), std::string::npos) << line;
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

class AfterAKeyFlood : public testing::TestWithParam<Ending> {};

// The request comes while the program still has the flood to read.
TEST_P(AfterAKeyFlood, AnEndRequestEndsWithinASecond) {
    App app;
    app.start_in(Phase::Running);
    const double cpu_before = app.child().cpu_seconds();
    const long rss_before = app.child().memory_kb("VmRSS");
    flood(app);
    const auto sent = Clock::now();
    app.end_by(GetParam());
    const std::string how = app.clean_end(Seconds{30});
    const double after = Seconds{Clock::now() - sent}.count();
    note(std::string{name_of(GetParam())} + " acted on after " + std::to_string(after) +
         " s; memory before the flood " + std::to_string(rss_before / 1024) + " MB");
    EXPECT_EQ(how, "") << "CPU since the flood " << app.child().cpu_seconds() - cpu_before << " s";
    EXPECT_LT(after, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Robust, AfterAKeyFlood, testing::Values(Ending::Escape, Ending::Sigterm),
                         [](const testing::TestParamInfo<Ending>& info) { return std::string{name_of(info.param)}; });

TEST(KeyFlood, MemoryReturnsOnceHandled) {
    App app;
    app.launch();
    app.wait_running();
    // 40 MB for a plain build, which starts at about 25; a sanitized build
    // starts some 10 MB higher and gets the same 15 MB of room above its start.
    const long bound = std::max(40L * 1024, app.child().memory_kb("VmRSS") + 15L * 1024);
    const double cpu_before = app.child().cpu_seconds();
    const auto sent = flood(app);
    // Handled once the program has been back to the start pace's near-idle
    // CPU for two seconds: it may wait a moment for the X server first.
    double cpu = app.child().cpu_seconds();
    long rss = app.child().memory_kb("VmRSS");
    int idle = 0;  // half-seconds in a row
    while (!(idle >= 4 && rss < bound)) {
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
    const auto on_screen = [&](std::pair<int, int> p) {
        return std::pair{w.x + App::kAreaX + p.first, w.y + App::kAreaY + p.second};
    };
    const auto start = Clock::now();
    app.x().pointer_flood(on_screen(a), on_screen(b), count);
    note(std::to_string(count) + " movements sent in " + std::to_string(Seconds{Clock::now() - start}.count()) + " s");
}

// What the backlog may add to the peak resident memory: a movement kept in a
// compact run costs about 80 bytes, most of them the X protocol library's
// read buffer; in Xlib's own queue it would cost 225 (docs/performance.md).
// The sanitizers' allocator pads every block and holds freed ones back: 165
// and 500 there. Beside that, room for what the program's start may still
// add (12 MB under the sanitizers).
#ifdef SHORTSTROKE_SANITIZED
constexpr long kBacklogBytesPerMovement = 300;
#else
constexpr long kBacklogBytesPerMovement = 150;
#endif
constexpr long kBacklogBaseKb = 16 * 1024;

// The program works through them when it resumes, and ESC behind them ends
// it; the run of movements is kept compact meanwhile. The times are printed
// (docs/performance.md keeps the figures); SHORTSTROKE_FLOOD_MOVES sets
// another number of movements.
TEST(PointerBacklog, EscBehindAMillionMovementsEndsTheProgram) {
    const char* count = std::getenv("SHORTSTROKE_FLOOD_MOVES");
    const int moves = count != nullptr ? std::atoi(count) : 1'000'000;
    App app;
    app.start_in(Phase::Running);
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
    const long grown_kb = app.child().peak_kb() - before;
    EXPECT_LT(grown_kb, kBacklogBaseKb + moves * kBacklogBytesPerMovement / 1024)
        << "the backlog's movements were not kept compact: " << grown_kb * 1024 / std::max(moves, 1) << " bytes each";
}

// A click amid the backlog keeps its place between the movements: the ones
// before it set the pace, the ones after it drive, and the last of them is
// the one the next movement is compared with.
TEST(PointerBacklog, AClickAmidTheMovementsKeepsItsPlace) {
    App app;
    app.start_in(Phase::Running);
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

// A fast mouse swept back and forth across the window's edge while the
// program was stopped: every crossing would cost SDL a round trip to the
// server and end the compacted run, which then grows without bound.
TEST(PointerBacklog, CrossingsOfTheWindowsEdgeFoldIntoIt) {
    App app;
    app.start_in(Phase::Running);
    app.child().signal(SIGSTOP);
    // From the picture to the right of the window and back: each movement crosses the edge.
    flood_stopped(app, {300, 100}, {control::kClientWidth + 40, 100}, 60'000);
    const auto resumed = Clock::now();
    app.child().signal(SIGCONT);
    app.x().key_flood("Escape", 1);
    const auto status = app.wait_exit(Seconds{60});
    ASSERT_TRUE(status) << "still running 60 s after ESC";
    const double took = Seconds{Clock::now() - resumed}.count();
    const long peak = app.child().peak_kb();
    note("ESC acted on " + std::to_string(took) + " s after the program resumed; peak resident memory " +
         std::to_string(peak / 1024) + " MB");
    EXPECT_EQ(*status, 0);
    // Folded, ESC acts within a tenth of a second; unfolded, after 5 to 14 s.
    EXPECT_LT(took, 3.0);
    EXPECT_LT(peak, 150L * 1024);
}
