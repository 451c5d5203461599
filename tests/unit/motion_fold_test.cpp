// A batch of pointer events folded to the few the handlers need leaves the
// same animation state as the whole batch handled one by one.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "control/area_input.h"
#include "control/layout.h"
#include "control/motion_fold.h"

namespace {

using anim::AnimState;
using control::AreaInput;
using control::PointerEvent;
using Kind = PointerEvent::Kind;

// The fourth field is the button that handle passes on: movements carry 0, presses and releases
// button 1.
PointerEvent move(int x, int y) { return {Kind::Motion, x, y, 0}; }
PointerEvent press(int x, int y) { return {Kind::Press, x, y, 1}; }
PointerEvent release(int x, int y) { return {Kind::Release, x, y, 1}; }

// Feeds one event to the AreaInput method for its kind, as the one-by-one path does. Events of
// kind Other reach no handler, so folding may drop or keep them without changing the outcome.
void handle(AreaInput& input, const PointerEvent& e) {
    switch (e.kind) {
    case Kind::Motion:
        input.motion(e.x, e.y);
        break;
    case Kind::Press:
        input.button_down(e.button, e.x, e.y, 1);
        break;
    case Kind::Release:
        input.button_up(e.button, e.x, e.y);
        break;
    case Kind::Other:
        break;
    }
}

// handled counts only the events of the batch that reached a handler, not those of `before`. The
// whole run's count is therefore the batch size.
struct Outcome {
    AnimState state;
    control::PointerTrack track;
    int handled = 0;
};

// `before` is handled first, then `batch`, whole or folded.
Outcome run(const AnimState& start, const std::vector<PointerEvent>& before, const std::vector<PointerEvent>& batch,
            bool folded) {
    // Both runs begin from a copy of the same start state. The comparison reads out.state and the
    // track, not anything else held by input.
    Outcome out{start, {}, 0};
    AreaInput input{out.state};
    for (const auto& e : before) handle(input, e);
    // fold_motions sees the pointer track as `before` left it, because whether a movement acts
    // depends on where the pointer already is. It returns one keep flag per event; the whole run
    // keeps every one.
    const auto keep = folded ? control::fold_motions(batch, input.pointer()) : std::vector<bool>(batch.size(), true);
    for (std::size_t i = 0; i < batch.size(); ++i)
        if (keep[i]) {
            handle(input, batch[i]);
            ++out.handled;
        }
    // The track is read after the batch, so the folded run must end with the same last position
    // and held flag as the whole run, even though it skipped movements.
    out.track = input.pointer();
    return out;
}

// Only these seven fields are compared. `what` names the case or round so a failure can be traced
// to its input.
void expect_same(const Outcome& whole, const Outcome& folded, const std::string& what) {
    EXPECT_EQ(whole.state.pace, folded.state.pace) << what;
    EXPECT_EQ(whole.state.command, folded.state.command) << what;
    EXPECT_EQ(whole.state.drive_mode, folded.state.drive_mode) << what;
    EXPECT_EQ(whole.state.last_drive_y, folded.state.last_drive_y) << what;
    EXPECT_EQ(whole.track.last_x, folded.track.last_x) << what;
    EXPECT_EQ(whole.track.last_y, folded.track.last_y) << what;
    EXPECT_EQ(whole.track.held, folded.track.held) << what;
}

// Frame pixels are at (2..513, 2..385); (1, 100) is the border, (600, 100) off the window.
const AnimState kFree{};
// The start state of the driven cases: drive mode is on and a previous drive y is set. kFree
// leaves every field at its default.
const AnimState kDriven = [] {
    AnimState s;
    s.drive_mode = true;
    s.last_drive_y = 3.0f;
    return s;
}();

// Each row also gives how many batch events the fold keeps. For example, five free movements come
// down to 3; in the click case all 8 stay, because the runs on either side of the press and
// release fold separately.
TEST(MotionFold, LeavesTheStateTheWholeBatchLeaves) {
    const struct {
        const char* name;
        AnimState start;
        std::vector<PointerEvent> before, batch;
        int handled;  // of the folded batch
    } cases[] = {
        {"a long free run keeps its last two",
         kFree,
         {},
         {move(10, 10), move(20, 20), move(30, 30), move(40, 40), move(50, 50)},
         3},
        {"a long driven run steps by its last two",
         kDriven,
         {},
         {move(10, 90), move(10, 80), move(10, 70), move(10, 60)},
         3},
        {"driven: a sideways last movement steps forward", kDriven, {}, {move(10, 90), move(10, 50), move(20, 50)}, 3},
        {"a movement back to where the pointer was before the batch",
         kDriven,
         {move(10, 40)},
         {move(10, 80), move(10, 60), move(10, 40), move(10, 90)},
         3},
        {"the two that act are apart: off the frame between them",
         kDriven,
         {},
         {move(10, 50), move(10, 60), move(600, 100), move(1, 100), move(10, 40)},
         4},
        {"the same place twice with a movement off the frame between",
         kDriven,
         {},
         {move(10, 30), move(10, 50), move(600, 100), move(10, 50)},
         4},
        {"captured: movements off the window act",
         kDriven,
         {press(100, 100)},
         {move(-20, 500), move(-30, 600), move(-40, 700), move(-40, 650)},
         3},
        {"runs around a click fold each on their own",
         kFree,
         {},
         {move(10, 10), move(20, 20), move(30, 30), press(30, 30), release(30, 30), move(40, 40), move(50, 50),
          move(60, 60)},
         8},
        {"nothing acts: only the last movement is kept", kFree, {}, {move(600, 1), move(601, 2), move(602, 3)}, 1},
        {"a run that ends where it started",
         kDriven,
         {move(10, 20)},
         {move(10, 20), move(10, 30), move(10, 20), move(10, 20)},
         4},
    };
    // Each case runs twice from the same start and `before`. The runs must agree on every compared
    // field, and the folded one must have handled exactly c.handled events.
    for (const auto& c : cases) {
        const Outcome whole = run(c.start, c.before, c.batch, false);
        const Outcome folded = run(c.start, c.before, c.batch, true);
        expect_same(whole, folded, c.name);
        EXPECT_EQ(folded.handled, c.handled) << c.name;
    }
}

// Random batches near the frame's edges, where movements come and go from
// acting, with presses and releases among them.
TEST(MotionFold, RandomBatchesLeaveTheSameState) {
    // The fixed seed makes a failing round reproducible. The x and y values sit on and just beside
    // the frame's first and last pixels, its border and points off the window.
    std::mt19937 random{29};
    const int xs[] = {-5, 1, 2, 3, 100, 513, 514, 600};
    const int ys[] = {-5, 1, 2, 50, 51, 385, 386, 700};
    // kind picks from 0 to 19: 0 makes a press, 1 a release, 2 a default-built event, and the rest
    // movements. That makes about 17 events in 20 movements.
    std::uniform_int_distribution<int> pick(0, 7), kind(0, 19);
    for (int round = 0; round < 3000; ++round) {
        std::vector<PointerEvent> batch;
        // The batch length cycles through 1 to 40 as the round number grows.
        for (int i = 0, n = 1 + round % 40; i < n; ++i) {
            const int x = xs[pick(random)], y = ys[pick(random)];
            const int k = kind(random);
            batch.push_back(k == 0 ? press(x, y) : k == 1 ? release(x, y) : k == 2 ? PointerEvent{} : move(x, y));
        }
        const AnimState start = round % 2 == 0 ? kFree : kDriven;
        // Every third round starts captured, with a press at (100, 100). The others start with one
        // movement, and over 64 consecutive rounds round%8 and (round/8)%8 pair every x with every
        // y.
        const std::vector<PointerEvent> before = round % 3 == 0 ? std::vector{press(100, 100)}
                                                                : std::vector{move(xs[round % 8], ys[(round / 8) % 8])};
        expect_same(run(start, before, batch, false), run(start, before, batch, true),
                    "round " + std::to_string(round));
        // Stops at the first failing round, so the output names one round instead of many.
        if (HasFailure()) return;
    }
}

}  // namespace
