// The stepping rules: each command from the states the animation can be in,
// and every reachable state under every command.

#include <gtest/gtest.h>

#include <set>
#include <tuple>
#include <vector>

#include "anim/state.h"

namespace {

using anim::AnimState;

struct Case {
    const char* what;
    int l, n, m, mm;                // before the iteration
    int want_l, want_n, want_m, want_mm;  // after the rules
};

AnimState with(int l, int n, int m, int mm) {
    AnimState s;
    s.l = l;
    s.n = n;
    s.m = m;
    s.mm = mm;
    return s;
}

TEST(Rules, EachCommandFromEachState) {
    const Case cases[] = {
        {"start-up run moves one forward", 0, 1, 0, 0, 1, 1, 0, 0},
        {"unflagged run wraps 17 to 0", 17, 1, 0, 0, 0, 1, 0, 0},
        {"forward run moves one forward", 4, 1, 0, 1, 5, 1, 0, 1},
        {"backward run moves one back", 4, 1, 1, 0, 3, 1, 1, 0},
        {"backward run wraps 0 to 17", 0, 1, 1, 0, 17, 1, 1, 0},
        {"stopped stays", 9, 0, 0, 0, 9, 0, 0, 0},
        {"run forward from a stop moves two", 5, 3, 0, 0, 7, 1, 0, 1},
        {"run forward wraps", 17, 3, 0, 0, 1, 1, 0, 1},
        {"run forward while running backward", 5, 3, 1, 0, 7, 1, 0, 1},
        {"run backward from a stop moves two", 5, -1, 0, 0, 3, 1, 1, 0},
        {"run backward wraps", 1, -1, 0, 0, 17, 1, 1, 0},
        {"run backward while running forward", 5, -1, 0, 1, 3, 1, 1, 0},
        {"step forward from a stop", 5, 2, 0, 0, 6, 0, 0, 0},
        {"step forward from 17 shows 0", 17, 2, 0, 0, 0, 0, 0, 0},
        {"step backward from a stop", 5, -2, 0, 0, 4, 0, 0, 0},
        {"step backward from 0 shows 17", 0, -2, 0, 0, 17, 0, 0, 0},
        {"step forward stops a forward run in place", 5, 2, 0, 1, 5, 0, 0, 0},
        {"step backward stops a forward run in place", 5, -2, 0, 1, 5, 0, 0, 0},
        {"step forward stops a backward run in place", 5, 2, 1, 0, 5, 0, 0, 0},
        {"step backward stops a backward run in place", 5, -2, 1, 0, 5, 0, 0, 0},
        {"step forward ends an unflagged run one on", 5, 2, 0, 0, 6, 0, 0, 0},
        {"step backward ends an unflagged run one back", 5, -2, 0, 0, 4, 0, 0, 0},
    };
    for (const Case& c : cases) {
        AnimState s = with(c.l, c.n, c.m, c.mm);
        anim::apply_rules(s);
        EXPECT_EQ(std::tie(s.l, s.n, s.m, s.mm), std::tie(c.want_l, c.want_n, c.want_m, c.want_mm)) << c.what;
    }
}

TEST(Rules, RunsProduceTheExpectedFrameSequences) {
    // Run forward from a stop at 5: 7, 8, 9 ...; run backward: 3, 2, 1, 0, 17 ...
    const struct {
        int command;
        std::vector<int> frames;
    } runs[] = {{3, {7, 8, 9, 10}}, {-1, {3, 2, 1, 0, 17, 16}}};
    for (const auto& run : runs) {
        AnimState s = with(5, run.command, 0, 0);
        std::vector<int> seen;
        for (std::size_t i = 0; i < run.frames.size(); ++i) {
            anim::apply_rules(s);
            seen.push_back(s.l);
        }
        EXPECT_EQ(seen, run.frames) << "command " << run.command;
    }
}

TEST(Rules, EveryReachableStateKeepsTheInvariants) {
    // Walk every state reachable from start-up under every command a handler
    // can write, checking the invariants after each iteration.
    const int commands[] = {-1, 3, -2, 2};
    std::set<std::tuple<int, int, int, int>> seen;
    std::vector<AnimState> todo;
    AnimState first;
    anim::start(first);
    todo.push_back(first);
    while (!todo.empty()) {
        AnimState s = todo.back();
        todo.pop_back();
        if (!seen.insert({s.l, s.n, s.m, s.mm}).second) continue;
        std::vector<AnimState> next{s};
        for (int c : commands) {
            next.push_back(s);
            next.back().n = c;
        }
        for (AnimState t : next) {
            anim::apply_rules(t);
            ASSERT_GE(t.l, 0);
            ASSERT_LT(t.l, anim::kFrameCount);
            ASSERT_FALSE(t.m == 1 && t.mm == 1);
            ASSERT_TRUE(t.n == 0 || t.n == 1);
            ASSERT_TRUE(t.m == 0 || t.m == 1);
            ASSERT_TRUE(t.mm == 0 || t.mm == 1);
            todo.push_back(t);
        }
    }
    // Every frame, running in three ways or stopped: 18 * 4 states.
    EXPECT_EQ(seen.size(), 18u * 4u);
}

TEST(Pace, PassesFollowTheDelayCount) {
    const struct {
        anim::Pace k;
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
    for (const auto& c : cases) EXPECT_EQ(anim::passes(c.k), c.passes);
}

TEST(Pace, StartValues) {
    AnimState s;
    s.n = -2;
    s.k = 3.5f;
    s.nm = 1;
    anim::start(s);
    EXPECT_EQ(s.n, 1);
    ASSERT_TRUE(std::holds_alternative<std::int32_t>(s.k));
    EXPECT_EQ(std::get<std::int32_t>(s.k), 1'000'000);
    EXPECT_EQ(s.hl, 0);
    EXPECT_EQ(s.nm, 1) << "a drive mode switched on while loading stays on";
}

}  // namespace
