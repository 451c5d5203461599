// What the web page's edge asks of the control layer: the run status it
// announces, and a finger's drag turned into step commands, one per iteration.

#include <gtest/gtest.h>

#include <vector>

#include "control/area_input.h"
#include "control/handlers.h"
#include "control/status.h"
#include "control/touch_drag.h"

namespace {

using anim::AnimState;
using anim::Command;

TEST(Status, RunAndDriveModeFromTheState) {
    const struct {
        Command command;
        bool forward_run, backward_run;
        control::Run run;
    } cases[] = {
        {Command::Stopped, false, false, control::Run::Stopped},
        {Command::Running, false, false, control::Run::Forward},  // the start-up run
        {Command::Running, true, false, control::Run::Forward},
        {Command::Running, false, true, control::Run::Backward},
        // Commands not yet carried out, as they will leave it.
        {Command::RunForward, false, true, control::Run::Forward},
        {Command::RunBackward, true, false, control::Run::Backward},
        {Command::StepForward, true, false, control::Run::Stopped},
        {Command::StepBackward, false, false, control::Run::Stopped},
    };
    for (const auto& c : cases)
        for (bool drive : {false, true}) {
            AnimState s;
            s.command = c.command;
            s.forward_run = c.forward_run;
            s.backward_run = c.backward_run;
            s.drive_mode = drive;
            EXPECT_EQ(control::status(s), (control::Status{c.run, drive}))
                << static_cast<int>(c.command) << " " << c.forward_run << c.backward_run << " drive " << drive;
        }
}

// The display shown 387 CSS pixels wide (3/4 of its 516): the picture is 384
// wide, a step every 21.33.
constexpr double kShown = 387, kStep = 384.0 / 18;

struct Page {
    AnimState state;
    control::AreaInput input{state};
    control::TouchDrag drag{state, input};

    Page() { state.pace = std::int32_t{1'000'000}; }

    // Display refreshes, each the drag's hand-over, then an iteration; the frames after each.
    std::vector<int> refresh(int n) {
        std::vector<int> frames;
        for (int i = 0; i < n; ++i) {
            drag.feed();
            anim::apply_rules(state);
            frames.push_back(state.frame);
        }
        return frames;
    }

    void swipe(double dx, double dy) {
        drag.down(100, 100, kShown);
        drag.move(100 + dx / 2, 100 + dy / 2);
        drag.move(100 + dx, 100 + dy);
        drag.up(false);
    }
};

TEST(TouchDrag, HalfTheWidthIsNineStepsOnePerIterationAndBackAgain) {
    Page p;
    p.drag.down(100, 100, kShown);
    p.drag.move(100 + 9 * kStep, 103);
    EXPECT_EQ(p.state.command, Command::StepForward) << "the first step waits for the next iteration at once";
    EXPECT_EQ(p.refresh(12), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9, 9}));
    p.drag.move(100, 100);
    EXPECT_EQ(p.refresh(12), (std::vector<int>{8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 0, 0}));
    p.drag.up(false);
    p.refresh(2);
    EXPECT_FALSE(p.state.drive_mode) << "a drag is no click";
}

TEST(TouchDrag, StepsAlongTheMainAxisRightOrDownForward) {
    const struct {
        double dx, dy;
        int steps;
    } cases[] = {
        {40, 0, 1},
        {-40, 0, -1},
        {0, 3 * kStep + 1, 3},
        {0, -3 * kStep - 1, -3},
        {30, -50, -2},  // mostly up
        {50, -30, 2},   // mostly right
        {kStep - 1, 0, 0},
        {-(kStep - 1), kStep - 2, 0},
        {384, 0, 18},  // the whole width: one turn
        {-384, 10, -18},
    };
    for (const auto& c : cases) {
        Page p;
        p.state.frame = 5;
        p.swipe(c.dx, c.dy);
        const std::vector<int> frames = p.refresh(25);
        int moves = 0;
        for (std::size_t i = 0; i < frames.size(); ++i) moves += frames[i] != (i ? frames[i - 1] : 5);
        EXPECT_EQ(moves, std::abs(c.steps)) << c.dx << "," << c.dy;
        EXPECT_EQ(frames.back(), ((5 + c.steps) % 18 + 18) % 18) << c.dx << "," << c.dy;
        EXPECT_EQ(p.state.command, Command::Stopped);
    }
}

TEST(TouchDrag, ATouchThatStaysPutClicks) {
    const struct {
        const char* what;
        double x, y, dx, dy;
        bool cancelled, clicks;
    } cases[] = {
        {"still", 100, 100, 0, 0, false, true},
        {"within the slack", 100, 100, 6, -7, false, true},
        {"beyond it, no step", 100, 100, 12, 0, false, false},
        {"taken over by the browser", 100, 100, 0, 0, true, false},
        {"on the border", 0.5, 100, 0, 0, false, false},
    };
    for (const auto& c : cases) {
        Page p;
        p.drag.down(c.x, c.y, kShown);
        p.drag.move(c.x + c.dx, c.y + c.dy);
        p.drag.up(c.cancelled);
        EXPECT_EQ(p.state.drive_mode, c.clicks) << c.what;
        if (!c.clicks) continue;
        p.swipe(0, 0);
        EXPECT_FALSE(p.state.drive_mode) << c.what << ": a second tap switches drive mode off";
    }
}

TEST(TouchDrag, DrivePaceWhileStepsAreOwedThenThePaceBefore) {
    Page p;
    p.drag.down(100, 100, kShown);
    p.drag.move(100 + 2 * kStep, 100);
    EXPECT_EQ(p.state.pace, anim::Pace{control::kDrivePace});
    p.refresh(5);
    EXPECT_EQ(p.state.pace, anim::Pace{control::kDrivePace}) << "the finger is still down";
    p.drag.up(false);
    p.refresh(1);
    EXPECT_EQ(p.state.pace, anim::Pace{std::int32_t{1'000'000}});
}

TEST(TouchDrag, AStepStopsARunAsTheKeysDo) {
    // The start-up run carries no flag: a step moves and stops it. A run begun
    // by a key is only stopped by the first.
    const struct {
        bool flagged;
        int moved;
    } cases[] = {{false, 2}, {true, 1}};
    for (const auto& c : cases) {
        Page p;
        p.state.command = Command::Running;
        p.state.forward_run = c.flagged;
        p.swipe(2 * kStep + 1, 0);
        p.refresh(10);
        EXPECT_EQ(control::status(p.state).run, control::Run::Stopped);
        EXPECT_EQ(p.state.frame, c.moved) << "flagged " << c.flagged;
    }
}

TEST(TouchDrag, StepsStillOwedCarryIntoTheNextSwipe) {
    Page p;
    p.swipe(3 * kStep + 1, 0);
    p.swipe(0, 2 * kStep + 1);
    EXPECT_EQ(p.refresh(7), (std::vector<int>{1, 2, 3, 4, 5, 5, 5}));
    // Owed steps are a balance: a swipe back before they are shown takes them off.
    p.swipe(3 * kStep + 1, 0);
    p.swipe(-2 * kStep - 1, 0);
    EXPECT_EQ(p.refresh(3), (std::vector<int>{6, 6, 6}));
}

}  // namespace
