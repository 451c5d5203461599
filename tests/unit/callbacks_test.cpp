// Loading and the animation driven by frame callbacks, as the web page drives
// them: callbacks at fake time stamps, and which of them decode a frame, take
// an iteration or let the display sleep.

#include <gtest/gtest.h>

#include <vector>

#include "anim/callbacks.h"

namespace {

using namespace std::chrono_literals;
using anim::Command;
using anim::Duration;
using anim::Instant;

constexpr Duration kRefresh = 16'666'667ns;
constexpr Duration kStartHold = 1'000'001 * anim::kPass;  // 0.2000002 s

// Frame table, decodes and the driver; each frame carries its slot in its first byte.
// `still`: started still on frame 0.
struct Page {
    explicit Page(bool still = false)
        : callbacks{s, pic,
                    [this](int slot) {
                        decoded.push_back(slot);
                        return anim::Frame{anim::PixelOrder::RGBX, 1, 1, {std::uint8_t(slot)}};
                    },
                    still} {}

    anim::AnimState s;
    anim::FrameTable pic;
    std::vector<int> decoded;
    anim::FrameCallbacks callbacks;

    // Callbacks `gap` apart from `t` until every frame is in and the animation
    // has started; returns the time of the callback that started it.
    Instant load(Instant t = Instant{} + 1s, Duration gap = kRefresh) {
        while (!callbacks.callback(t)) t += gap;
        return t;
    }
};

TEST(FrameCallbacks, LoadsOneFramePerCallbackThenStartsAtOnce) {
    Page p;
    EXPECT_EQ(p.decoded, std::vector<int>{0}) << "frame 0 before the first callback";
    EXPECT_EQ(p.callbacks.shown(), 0);
    Instant t = Instant{} + 1s;
    for (int slot = 1; slot < anim::kFrameCount; ++slot, t += kRefresh) {
        EXPECT_FALSE(p.callbacks.callback(t)) << "frame 0 stays while slot " << slot << " loads";
        EXPECT_EQ(p.decoded.back(), slot);
        EXPECT_EQ(p.callbacks.loaded(), slot + 1);
        EXPECT_EQ(p.callbacks.sleep(t), Duration::zero()) << "no sleep while loading";
    }
    // The callback after the last frame starts the run: the start-up run's first step.
    EXPECT_TRUE(p.callbacks.callback(t));
    EXPECT_EQ(p.callbacks.shown(), 1);
    EXPECT_EQ(p.decoded.size(), std::size_t{anim::kFrameCount});
}

TEST(FrameCallbacks, ACommandGivenWhileLoadingIsCarriedOutByTheFirstIteration) {
    const struct {
        const char* what;
        bool still;
        Command given;  // Stopped: none
        int first;      // the frame the first iteration shows
        int next;       // and the next, a start-up hold later
    } cases[] = {
        {"none: the start-up run", false, Command::Stopped, 1, 2},
        {"a step back", false, Command::StepBackward, 17, 17},
        {"a step forward", false, Command::StepForward, 1, 1},
        {"a forward run", false, Command::RunForward, 2, 3},
        {"a backward run", false, Command::RunBackward, 16, 15},
        {"still, none: frame 0", true, Command::Stopped, 0, 0},
        {"still, a forward run", true, Command::RunForward, 2, 3},
        {"still, a step back", true, Command::StepBackward, 17, 17},
    };
    for (const auto& c : cases) {
        Page p{c.still};
        Instant t = Instant{} + 1s;
        // Frames 1 to 17 load, one a callback; the command comes halfway.
        for (int slot = 1; slot < anim::kFrameCount; ++slot, t += kRefresh) {
            if (slot == anim::kFrameCount / 2) p.s.command = c.given;
            p.callbacks.callback(t);
        }
        p.callbacks.callback(t);
        EXPECT_TRUE(p.callbacks.animating()) << c.what;
        EXPECT_EQ(p.callbacks.shown(), c.first) << c.what;
        p.callbacks.callback(t += kStartHold);
        EXPECT_EQ(p.callbacks.shown(), c.next) << c.what;
    }
}

TEST(FrameCallbacks, RefreshIsTheShortestGapBetweenLoadingCallbacks) {
    const struct {
        const char* what;
        std::vector<Duration> gaps;  // repeated over the loading callbacks
        Duration refresh;
    } cases[] = {
        {"60 Hz", {kRefresh}, kRefresh},
        {"144 Hz, every other callback slow", {13'888'889ns, 6'944'444ns}, 6'944'444ns},
        {"a slow callback only lengthens one gap", {16'666'667ns, 50ms, 16'666'667ns, 16'666'667ns}, kRefresh},
        {"two callbacks on one time stamp are no gap", {0ns, 8'333'333ns}, 8'333'333ns},
        {"never two time stamps: 60 Hz is assumed", {0ns}, 16'666'666ns},
    };
    for (const auto& c : cases) {
        Page p;
        Instant t = Instant{} + 1s;
        for (std::size_t i = 0; !p.callbacks.callback(t); ++i) t += c.gaps[i % c.gaps.size()];
        EXPECT_EQ(p.callbacks.refresh(), c.refresh) << c.what;
    }
}

TEST(FrameCallbacks, ACallbackWithinAQuarterRefreshOfTheDeadlineTakesTheIteration) {
    const struct {
        Duration from_deadline;
        bool taken;
    } cases[] = {
        {-kRefresh, false}, {-kRefresh / 4 - 1ns, false}, {-kRefresh / 4, true},
        {0ns, true},        {kRefresh / 2, true},         {3 * kRefresh, true},  // late: shown at once
    };
    for (const auto& c : cases) {
        Page p;
        const Instant start = p.load();
        const Instant due = start + kStartHold;
        EXPECT_EQ(p.callbacks.callback(due + c.from_deadline), c.taken) << (due + c.from_deadline - due).count();
        EXPECT_EQ(p.callbacks.shown(), c.taken ? 2 : 1);
    }
}

TEST(FrameCallbacks, FullPaceShowsAFrameOnEveryCallbackDespiteJitter) {
    // Time stamps a few milliseconds off the refresh grid, either way.
    const std::vector<Duration> jitters{0ms, 3ms, -3ms, 1ms, -4ms, 4ms, 0ms, -2ms};
    Page p;
    const Instant start = p.load();
    p.s.pace = std::int32_t{0};
    p.callbacks.callback(start + kStartHold);  // the start-up pace's frame; the next ones are at full pace
    int shown = p.callbacks.shown();
    for (int i = 1; i <= 60; ++i) {
        const Instant t = start + kStartHold + i * kRefresh + jitters[i % jitters.size()];
        ASSERT_TRUE(p.callbacks.callback(t)) << "callback " << i;
        shown = (shown + 1) % anim::kFrameCount;
        ASSERT_EQ(p.callbacks.shown(), shown);
        EXPECT_EQ(p.callbacks.sleep(t), Duration::zero()) << "the next frame is one refresh away";
    }
}

TEST(FrameCallbacks, SleepsUntilTwoRefreshesBeforeTheDeadlineAtMostASecond) {
    const struct {
        const char* what;
        anim::Pace pace;  // written before the iteration at the deadline
        Duration after;   // when the page asks, after that iteration
        Duration sleep;
    } cases[] = {
        {"start-up pace, at once", std::int32_t{1'000'000}, 0ms, kStartHold - 2 * kRefresh},
        {"start-up pace, later", std::int32_t{1'000'000}, 100ms, kStartHold - 100ms - 2 * kRefresh},
        {"just over two refreshes left", std::int32_t{1'000'000}, kStartHold - 2 * kRefresh - 1ns, 1ns},
        {"two refreshes left", std::int32_t{1'000'000}, kStartHold - 2 * kRefresh, 0ns},
        {"past the deadline", std::int32_t{1'000'000}, kStartHold + 1ms, 0ns},
        {"full pace", std::int32_t{0}, 0ms, 0ns},
        {"a 5 s hold: a second at most", std::int32_t{25'000'000}, 0ms, 1s},
        {"a hold to the end of time", 1e30f, 0ms, 1s},
    };
    for (const auto& c : cases) {
        Page p;
        const Instant due = p.load() + kStartHold;
        p.s.pace = c.pace;
        ASSERT_TRUE(p.callbacks.callback(due)) << c.what;
        EXPECT_EQ(p.callbacks.sleep(due + c.after), c.sleep) << c.what;
    }
}

TEST(FrameCallbacks, ASleepingPageMeetsEveryDeadline) {
    // The page as a browser runs it: after each callback a timer for the
    // sleep (waking up to `late` after it), then the next refresh's callback.
    for (const Duration late : {0ms, 5ms, 16ms}) {
        Page p;
        const Instant start = p.load();
        std::vector<Instant> shown_at{start};
        int callbacks = 0;
        for (Instant t = start; t < start + 3s;) {
            const Instant wake = t + p.callbacks.sleep(t) + (p.callbacks.sleep(t) > 0ns ? late : 0ns);
            t = start + ((wake - start) / kRefresh + 1) * kRefresh;  // the first refresh after it
            ++callbacks;
            if (p.callbacks.callback(t)) shown_at.push_back(t);
        }
        ASSERT_GE(shown_at.size(), 14u) << "late " << late.count();
        for (std::size_t i = 1; i < shown_at.size(); ++i) {
            const Duration hold = shown_at[i] - shown_at[i - 1];
            EXPECT_LE(hold, kStartHold + kRefresh) << "late " << late.count() << ", frame " << i;
            EXPECT_GE(hold, kStartHold - kRefresh) << "late " << late.count() << ", frame " << i;
        }
        // About three callbacks a frame (the wake-up, two refreshes, the
        // deadline) rather than twelve.
        EXPECT_LE(callbacks, 4 * static_cast<int>(shown_at.size())) << "late " << late.count();
    }
}

TEST(FrameCallbacks, AStoppedAnimationChangesNothingOnDisplay) {
    Page p;
    Instant t = p.load();
    p.s.command = Command::StepForward;  // the start-up run stops one frame on
    t += kStartHold;
    EXPECT_TRUE(p.callbacks.callback(t));
    EXPECT_EQ(p.callbacks.shown(), 2);
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(p.callbacks.callback(t += kStartHold)) << i;
    EXPECT_EQ(p.callbacks.shown(), 2);
}

TEST(FrameCallbacks, AfterAnEndRequestNothingMoves) {
    const struct {
        const char* what;
        int loading_callbacks;  // before the end request; all of them and one more start the run
    } cases[] = {
        {"at once", 0},
        {"while loading", 5},
        {"running", anim::kFrameCount},
    };
    for (const auto& c : cases) {
        Page p;
        Instant t = Instant{} + 1s;
        for (int i = 0; i < c.loading_callbacks; ++i, t += kRefresh) p.callbacks.callback(t);
        const int shown = p.callbacks.shown();
        const auto decoded = p.decoded.size();
        p.callbacks.end();
        EXPECT_TRUE(p.callbacks.ended());
        for (int i = 0; i < 60; ++i, t += kRefresh) EXPECT_FALSE(p.callbacks.callback(t)) << c.what;
        EXPECT_EQ(p.callbacks.shown(), shown) << c.what;
        EXPECT_EQ(p.decoded.size(), decoded) << c.what << ": nothing decoded after the end";
        EXPECT_EQ(p.callbacks.sleep(t), Duration::zero()) << c.what;
    }
}

}  // namespace
