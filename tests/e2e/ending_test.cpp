// Every way the user ends the program, in every phase it can be in: it ends
// with status 0 and says nothing. Ended while loading, it never runs the
// animation.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <optional>
#include <string>
#include <thread>
#include <tuple>

#include "harness.h"

namespace e2e {
namespace {

using Case = std::tuple<Phase, Ending>;

class Ends : public testing::TestWithParam<Case> {};

TEST_P(Ends, WithStatusZeroAndNothingSaid) {
    const auto [phase, ending] = GetParam();
    App app;
    app.start_in(phase);
    std::optional<Recording> r;
    if (phase == Phase::Loading) {
        // Paused while the request is sent, so that the screen is watched
        // from before the program takes it in until it has ended. First it
        // takes in the focus it was given at launch: SDL ignores a click that
        // comes within 10 ms of the focus, as the click that gave it.
        std::this_thread::sleep_for(Seconds{0.1});
        app.child().signal(SIGSTOP);
        app.end_by(ending);
        r = app.record_resumed(Seconds{5}, [&](const Recording&) { return !app.child().running(); });
    } else {
        app.end_by(ending);
    }
    EXPECT_EQ(app.clean_end(Seconds{5}), "");
    if (r) {
        // The loop's first iteration would show frame 1 before it looked at events.
        const auto seen = r->slots();
        EXPECT_EQ(std::find(seen.begin(), seen.end(), 1), seen.end()) << r->describe();
    }
}

INSTANTIATE_TEST_SUITE_P(Ending, Ends,
                         testing::Combine(testing::Values(Phase::Loading, Phase::Running, Phase::Stopped,
                                                          Phase::RunningBackward, Phase::DriveMode, Phase::FullPace),
                                          testing::Values(Ending::Escape, Ending::DoubleClick, Ending::CloseControl,
                                                          Ending::Sigterm, Ending::Sigint)),
                         [](const testing::TestParamInfo<Case>& info) {
                             return std::string{name_of(std::get<0>(info.param))} + "_" +
                                    name_of(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace e2e
