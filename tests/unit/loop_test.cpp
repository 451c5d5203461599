// The loading sequence and the animation loop, driven by a fake window and a
// fake clock: which frames are shown, in what order, and for how long.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "anim/loop.h"

namespace {

using anim::Command;

using namespace std::chrono_literals;
using anim::Duration;
using anim::Instant;

constexpr Duration kRefresh = 16'666'667ns;
constexpr Duration kStartHold = 1'000'001 * anim::kPass;  // 0.2000002 s

// Each frame carries its slot number in its first pixel byte, so the fake can
// tell which slot was shown.
anim::FrameTable numbered_frames() {
    anim::FrameTable pic;
    for (int s = 0; s < anim::kFrameCount; ++s) pic[s].pixels = {static_cast<std::uint8_t>(s)};
    return pic;
}

class FakeClock final : public anim::Clock {
public:
    Instant now() override { return t; }
    Instant t{};
    Duration late{0};  // how late every wait wakes up
};

// Records every show with the time it happened; pump() runs a script that may
// write the state, the way handlers do, and ends the run after `pumps` pumps.
class FakeView final : public anim::View {
public:
    FakeView(FakeClock& clock, int pumps) : clock_(clock), pumps_left_(pumps) {}
    void show(const anim::Frame& f) override {
        shown.push_back(f.pixels.empty() ? -1 : f.pixels[0]);
        at.push_back(clock_.t);
    }
    bool pump() override {
        if (on_pump) on_pump(pumps);
        ++pumps;
        return --pumps_left_ > 0;
    }
    // No input arrives unless on_wait says so: the wait lasts its limit.
    bool wait(Duration limit) override {
        ++waits;
        if (on_wait) return on_wait(limit);
        clock_.t += limit + clock_.late;
        return true;
    }
    std::vector<int> shown;
    std::vector<Instant> at;
    int pumps = 0;
    int waits = 0;
    std::function<void(int)> on_pump;
    std::function<bool(Duration)> on_wait;

private:
    FakeClock& clock_;
    int pumps_left_;
};

std::vector<Duration> holds(const FakeView& v) {
    std::vector<Duration> out;
    for (std::size_t i = 1; i < v.at.size(); ++i) out.push_back(v.at[i] - v.at[i - 1]);
    return out;
}

TEST(Loop, StartsRunningForwardAtTheStartPace) {
    const auto pic = numbered_frames();
    FakeClock clock;
    FakeView view{clock, 21};
    anim::AnimState s;
    anim::run(s, pic, view, clock, kRefresh);

    const std::vector<int> want{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 0, 1, 2, 3};
    EXPECT_EQ(view.shown, want);
    for (Duration h : holds(view)) EXPECT_EQ(h, kStartHold);
}

TEST(Loop, CommandsWrittenBetweenIterations) {
    // Commands written by handlers in a pump take effect at the next iteration.
    const struct {
        const char* what;
        std::vector<std::pair<int, Command>> commands;  // (pump index, command)
        std::vector<int> frames;
    } cases[] = {
        {"step ends the unflagged start-up run one frame on", {{2, Command::StepForward}}, {1, 2, 3, 4, 4, 4}},
        {"run forward from a stop jumps two, then one a frame",
         {{1, Command::StepForward}, {3, Command::RunForward}},
         {1, 2, 3, 3, 5, 6, 7}},
        {"run backward from a stop", {{1, Command::StepBackward}, {2, Command::RunBackward}}, {1, 2, 1, 17, 16, 15}},
        {"step after a flagged run stops in place",
         {{0, Command::RunForward}, {2, Command::StepForward}},
         {1, 3, 4, 4, 4, 4}},
        {"run forward while running backward",
         {{0, Command::RunBackward}, {2, Command::RunForward}},
         {1, 17, 16, 0, 1, 2}},
        {"of two commands in one pump only the last counts",
         {{1, Command::RunForward}, {1, Command::StepBackward}},
         {1, 2, 1, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        const auto pic = numbered_frames();
        FakeClock clock;
        FakeView view{clock, static_cast<int>(c.frames.size())};
        anim::AnimState s;
        view.on_pump = [&](int pump) {
            for (auto [at, command] : c.commands)
                if (at == pump) s.command = command;
        };
        anim::run(s, pic, view, clock, kRefresh);
        EXPECT_EQ(view.shown, c.frames) << c.what;
    }
}

TEST(Loop, EachFrameIsHeldForItsPaceButAtLeastOneRefresh) {
    // The pace a handler writes in one pump sets the hold of the next frame.
    const struct {
        anim::Pace pace;
        Duration hold;
    } cases[] = {
        {std::int32_t{1'000'000}, kStartHold},
        {std::int32_t{10'000}, kRefresh},         // 2 ms: one refresh
        {0.0f, kRefresh},                         // one pass: one refresh
        {-40.0f, kRefresh},                       // no passes: still one refresh
        {6666.6f, kRefresh},                      // 1.3 ms
        {2'000'000.0f, 2'000'001 * anim::kPass},  // 0.4 s
    };
    for (const auto& c : cases) {
        const auto pic = numbered_frames();
        FakeClock clock;
        FakeView view{clock, 4};
        anim::AnimState s;
        view.on_pump = [&](int) { s.pace = c.pace; };
        anim::run(s, pic, view, clock, kRefresh);
        const auto h = holds(view);
        ASSERT_EQ(h.size(), 3u);
        EXPECT_EQ(h[0], kStartHold) << "the first frame keeps the start pace";
        EXPECT_EQ(h[1], c.hold);
        EXPECT_EQ(h[2], c.hold);
    }
}

TEST(Loop, WakingLateDoesNotAddUp) {
    const auto pic = numbered_frames();
    FakeClock clock;
    clock.late = 3ms;  // every sleep overshoots
    FakeView view{clock, 11};
    anim::AnimState s;
    anim::run(s, pic, view, clock, kRefresh);
    // Ten frames later the schedule is still only one overshoot behind.
    EXPECT_EQ(view.at.back() - view.at.front(), 10 * kStartHold + 3ms);
}

TEST(Loop, AfterAStallTheScheduleRestartsInsteadOfRushing) {
    const auto pic = numbered_frames();
    FakeClock clock;
    FakeView view{clock, 6};
    anim::AnimState s;
    view.on_pump = [&](int pump) {
        if (pump == 1) clock.t += 5s;  // the process was stopped for a while
    };
    anim::run(s, pic, view, clock, kRefresh);
    const auto h = holds(view);
    ASSERT_EQ(h.size(), 5u);
    for (std::size_t i = 2; i < h.size(); ++i) EXPECT_GE(h[i], kStartHold) << "frame " << i;
}

TEST(Loop, InputDuringTheHoldIsHandledAtOnceButCountsFromTheNextFrame) {
    const auto pic = numbered_frames();
    FakeClock clock;
    FakeView view{clock, 4};
    anim::AnimState s;
    // A key arrives 50 ms into the first hold: the wait returns, the rest of
    // the hold is waited out, and only then does the frame move.
    view.on_wait = [&](Duration limit) {
        if (view.waits == 1) {
            clock.t += 50ms;
            s.command = Command::StepBackward;
            s.pace = std::int32_t{0};
        } else {
            clock.t += limit;
        }
        return true;
    };
    anim::run(s, pic, view, clock, kRefresh);
    EXPECT_EQ(view.shown, (std::vector<int>{1, 0, 0, 0}));
    const auto h = holds(view);
    ASSERT_EQ(h.size(), 3u);
    EXPECT_EQ(h[0], kStartHold) << "a pace written during a hold does not shorten it";
    EXPECT_EQ(h[1], kRefresh);
}

TEST(Loop, AnEndRequestDuringTheHoldEndsAtOnce) {
    const auto pic = numbered_frames();
    FakeClock clock;
    FakeView view{clock, 100};
    anim::AnimState s;
    view.on_wait = [&](Duration) {
        clock.t += 10ms;
        return false;  // ESC typed 10 ms into the first hold
    };
    anim::run(s, pic, view, clock, kRefresh);
    EXPECT_EQ(view.shown.size(), 1u);
    EXPECT_EQ(view.pumps, 0) << "nothing runs after the end request";
    EXPECT_EQ(clock.t - Instant{}, 10ms);
}

// Loading: records the order of decodes, shows and pumps.
class LoadView final : public anim::View {
public:
    void show(const anim::Frame& f) override { log.push_back("show " + std::to_string(f.pixels.at(0))); }
    bool wait(Duration) override {
        log.push_back("wait");
        return true;
    }
    bool pump() override {
        log.push_back("pump");
        return ++pumps != end_at_pump;
    }
    std::vector<std::string> log;
    int pumps = 0;
    int end_at_pump = -1;
};

anim::Frame numbered(int slot, std::vector<std::string>& log) {
    log.push_back("decode " + std::to_string(slot));
    return anim::Frame{anim::PixelOrder::BGRX, 1, 1, {static_cast<std::uint8_t>(slot)}};
}

TEST(Load, ShowsFrameZeroFirstThenPumpsAfterEachFrame) {
    LoadView view;
    anim::FrameTable pic;
    ASSERT_TRUE(anim::load(
        pic, [&](int slot) { return numbered(slot, view.log); }, view));

    std::vector<std::string> want{"decode 0", "show 0"};
    for (int s = 1; s < anim::kFrameCount; ++s) {
        want.push_back("decode " + std::to_string(s));
        want.push_back("pump");
    }
    EXPECT_EQ(view.log, want);
    for (int s = 0; s < anim::kFrameCount; ++s) EXPECT_EQ(pic[s].pixels.at(0), s);
}

TEST(Load, AnEndRequestDuringLoadingStopsIt) {
    LoadView view;
    view.end_at_pump = 3;
    anim::FrameTable pic;
    EXPECT_FALSE(anim::load(
        pic, [&](int slot) { return numbered(slot, view.log); }, view));
    EXPECT_EQ(view.log.back(), "pump");
    EXPECT_EQ(view.pumps, 3);
    EXPECT_TRUE(pic[4].pixels.empty()) << "nothing is decoded after the end request";
}

}  // namespace
