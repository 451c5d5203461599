// The program on KWin at a fractional output scale, 1.5, as its own protocol
// log tells it: every buffer committed to its window is the client area at
// the output's density (round(516 x 1.5) x round(386 x 1.5) device pixels),
// and the window's viewport shows it at the logical size, 516 x 386. KWin
// runs on a virtual output here, so nothing is read off a screen and no key
// reaches the program through it: SIGTERM ends it, which must be a clean end.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include "control/layout.h"
#include "harness.h"

namespace e2e {
namespace {

TEST(Kwin, AtScaleOneAndAHalfEachBufferIsTheClientAreaInDevicePixelsShownAtTheLogicalSize) {
    constexpr double kScale = 1.5;
    const PixelSize logical{control::kClientWidth, control::kClientHeight};
    const PixelSize device{static_cast<int>(std::lround(logical.width * kScale)),
                           static_cast<int>(std::lround(logical.height * kScale))};
    Kwin kwin{kScale};
    auto env = kwin.client_env();
    // The scale comes from the output, not from the environment the tests run in.
    env.insert({{"WAYLAND_DEBUG", "1"},
                {"SDL_VIDEODRIVER", std::nullopt},
                {"SHORTSTROKE_SCALE", std::nullopt},
                {"GDK_SCALE", std::nullopt}});
    Child program{{program_path()}, env};
    const auto how_it_went = [&] {
        return "the program's stderr: " + without_protocol_log(program.stderr_text()) +
               "\nKWin's stderr: " + kwin.server().stderr_text();
    };

    // Frame 0 and two more: loading is over and the animation under way.
    std::optional<LoggedWindow> window;
    const auto until = Clock::now() + Seconds{20};
    for (;;) {
        window = logged_window(program.stderr_text());
        if (window && window->committed.size() >= 3) break;
        if (const auto status = program.wait_exit(Seconds{0}))
            FAIL() << "the program ended with status " << *status << " before it showed three frames; "
                   << how_it_went();
        if (Clock::now() > until) FAIL() << "no three frames shown in 20 s; " << how_it_went();
        std::this_thread::sleep_for(Seconds{0.02});
    }
    const long peak_kb = program.memory_kb("VmHWM");
    program.signal(SIGTERM);
    const auto status = program.wait_exit(Seconds{5});
    ASSERT_TRUE(status) << "still running 5 s after SIGTERM";
    EXPECT_EQ(*status, 0) << how_it_went();
    EXPECT_EQ(without_protocol_log(program.stderr_text()), "");

    window = logged_window(program.stderr_text());
    ASSERT_TRUE(window);
    EXPECT_EQ(window->viewport, logical) << "the viewport of " << window->surface;
    // (nullopt: a buffer made in a way the log is not read for.)
    const auto wrong = std::count_if(window->committed.begin(), window->committed.end(),
                                     [&](const std::optional<PixelSize>& size) { return size != device; });
    EXPECT_EQ(wrong, 0) << "buffers committed to " << window->surface << " that are not "
                        << ::testing::PrintToString(device) << ": " << ::testing::PrintToString(window->committed);
    note("KWin's socket after " + std::to_string(static_cast<int>(kwin.startup().count() * 1000)) + " ms; " +
         std::to_string(window->committed.size()) +
         " buffers committed to the window; the program's peak resident memory " + std::to_string(peak_kb) + " kB");
}

}  // namespace
}  // namespace e2e
