// The stepping rules: each command from the states the animation can be in,
// and every reachable state under every command.

#include <gtest/gtest.h>

#include <set>
#include <tuple>
#include <vector>

#include "anim/state.h"

namespace {

using anim::AnimState;
using anim::Command;

// Short names for the table below.
constexpr Command Stopped = Command::Stopped, Running = Command::Running, RunFwd = Command::RunForward,
                  RunBack = Command::RunBackward, StepFwd = Command::StepForward, StepBack = Command::StepBackward;

// One row of the table: the four fields that apply_rules reads and writes, before one iteration
// and after it.
struct Case {
    const char* what;
    int frame;  // before the iteration
    Command command;
    bool backward_run, forward_run;
    int want_frame;  // after the rules
    Command want_command;
    bool want_backward_run, want_forward_run;
};

// Sets only the four fields the rules work on; every other field keeps AnimState's default.
AnimState with(int frame, Command command, bool backward_run, bool forward_run) {
    AnimState s;
    s.frame = frame;
    s.command = command;
    s.backward_run = backward_run;
    s.forward_run = forward_run;
    return s;
}

TEST(Rules, EachCommandFromEachState) {
    const Case cases[] = {
        {"start-up run moves one forward", 0, Running, false, false, 1, Running, false, false},
        {"unflagged run wraps 17 to 0", 17, Running, false, false, 0, Running, false, false},
        {"forward run moves one forward", 4, Running, false, true, 5, Running, false, true},
        {"backward run moves one back", 4, Running, true, false, 3, Running, true, false},
        {"backward run wraps 0 to 17", 0, Running, true, false, 17, Running, true, false},
        {"stopped stays", 9, Stopped, false, false, 9, Stopped, false, false},
        {"run forward from a stop moves two", 5, RunFwd, false, false, 7, Running, false, true},
        {"run forward wraps", 17, RunFwd, false, false, 1, Running, false, true},
        {"run forward while running backward", 5, RunFwd, true, false, 7, Running, false, true},
        {"run backward from a stop moves two", 5, RunBack, false, false, 3, Running, true, false},
        {"run backward wraps", 1, RunBack, false, false, 17, Running, true, false},
        {"run backward while running forward", 5, RunBack, false, true, 3, Running, true, false},
        {"step forward from a stop", 5, StepFwd, false, false, 6, Stopped, false, false},
        {"step forward from 17 shows 0", 17, StepFwd, false, false, 0, Stopped, false, false},
        {"step backward from a stop", 5, StepBack, false, false, 4, Stopped, false, false},
        {"step backward from 0 shows 17", 0, StepBack, false, false, 17, Stopped, false, false},
        {"step forward stops a forward run in place", 5, StepFwd, false, true, 5, Stopped, false, false},
        {"step backward stops a forward run in place", 5, StepBack, false, true, 5, Stopped, false, false},
        {"step forward stops a backward run in place", 5, StepFwd, true, false, 5, Stopped, false, false},
        {"step backward stops a backward run in place", 5, StepBack, true, false, 5, Stopped, false, false},
        {"step forward ends an unflagged run one on", 5, StepFwd, false, false, 6, Stopped, false, false},
        {"step backward ends an unflagged run one back", 5, StepBack, false, false, 4, Stopped, false, false},
    };
    // Each row starts from a fresh state and makes one apply_rules call. The fields are compared
    // as tuples, so a failure shows all four. Frames wrap modulo 18: RunForward from 17 moves two
    // to 19, shown as 1.
    for (const Case& c : cases) {
        AnimState s = with(c.frame, c.command, c.backward_run, c.forward_run);
        anim::apply_rules(s);
        EXPECT_EQ(std::tie(s.frame, s.command, s.backward_run, s.forward_run),
                  std::tie(c.want_frame, c.want_command, c.want_backward_run, c.want_forward_run))
            << c.what;
    }
}

// The first iteration turns the run command into Running and moves two frames; each later one
// moves a single frame. Backward from 5 gives 3, 2, 1, 0, then wraps to 17 and 16.
TEST(Rules, RunsProduceTheExpectedFrameSequences) {
    // Running forward from a stop at 5: 7, 8, 9 ...; run backward: 3, 2, 1, 0, 17 ...
    const struct {
        Command command;
        std::vector<int> frames;
    } runs[] = {{RunFwd, {7, 8, 9, 10}}, {RunBack, {3, 2, 1, 0, 17, 16}}};
    for (const auto& run : runs) {
        AnimState s = with(5, run.command, false, false);
        std::vector<int> seen;
        for (std::size_t i = 0; i < run.frames.size(); ++i) {
            anim::apply_rules(s);
            seen.push_back(s.frame);
        }
        EXPECT_EQ(seen, run.frames) << "command " << static_cast<int>(run.command);
    }
}

TEST(Rules, EveryReachableStateKeepsTheInvariants) {
    // Walk every state reachable from start-up under every command a handler
    // can write, checking the invariants after each iteration.
    const Command commands[] = {RunBack, RunFwd, StepBack, StepFwd};
    // States are keyed by the four fields the rules change, so pace and drive mode play no part in
    // reaching a state.
    std::set<std::tuple<int, Command, bool, bool>> seen;
    std::vector<AnimState> todo;
    AnimState first;
    anim::start(first);
    todo.push_back(first);
    while (!todo.empty()) {
        AnimState s = todo.back();
        todo.pop_back();
        // A key already in `seen` has been expanded, so each state is expanded once. The walk ends
        // because there are finitely many keys.
        if (!seen.insert({s.frame, s.command, s.backward_run, s.forward_run}).second) continue;
        // The first successor leaves the command as it is, which is an iteration in which no
        // handler wrote. The others give one copy per command a handler can write.
        std::vector<AnimState> next{s};
        for (Command c : commands) {
            next.push_back(s);
            next.back().command = c;
        }
        // t is a copy, so applying the rules does not change `next`. A successor is pushed even if
        // it has been seen; the check happens when it is popped.
        for (AnimState t : next) {
            anim::apply_rules(t);
            ASSERT_GE(t.frame, 0);
            ASSERT_LT(t.frame, anim::kFrameCount);
            ASSERT_FALSE(t.backward_run && t.forward_run);
            // After one iteration the command is only Stopped or Running: the run and step
            // commands are consumed.
            ASSERT_TRUE(t.command == Stopped || t.command == Running);
            todo.push_back(t);
        }
    }
    // Every frame, running in three ways or stopped: 18 * 4 states.
    EXPECT_EQ(seen.size(), 18u * 4u);
}

TEST(Pace, PassesFollowTheDelayCount) {
    const struct {
        // Pace holds either an int32 or a float; each brace initialiser picks its alternative.
        anim::Pace pace;
        std::int64_t passes;
    } cases[] = {
        {std::int32_t{1'000'000}, 1'000'001},
        {std::int32_t{10'000}, 10'001},
        {std::int32_t{0}, 1},
        {std::int32_t{-5}, 0},
        {0.0f, 1},
        {1674.3f, 1675},
        {0.99f, 1},
        {-0.5f, 0},
        {-3000.0f, 0},
        {1e30f, std::numeric_limits<std::int64_t>::max()},
    };
    // An int32 n gives n + 1 passes and a negative one gives 0. A float gives its whole part plus
    // one: 1674.3 gives 1675 and -0.5 gives 0, -3000 stays at 0, and 1e30 stops at the int64
    // maximum.
    for (const auto& c : cases) EXPECT_EQ(anim::passes(c.pace), c.passes);
}

// start sets the command to Running and the pace to the int32 1'000'000, whatever they held
// before, here StepBackward and a float 3.5. It leaves drive_mode as it was.
TEST(Pace, StartValues) {
    AnimState s;
    s.command = StepBack;
    s.pace = 3.5f;
    s.drive_mode = true;
    anim::start(s);
    EXPECT_EQ(s.command, Running);
    ASSERT_TRUE(std::holds_alternative<std::int32_t>(s.pace));
    EXPECT_EQ(std::get<std::int32_t>(s.pace), 1'000'000);
    EXPECT_TRUE(s.drive_mode) << "a drive mode switched on while loading stays on";
}

}  // namespace
