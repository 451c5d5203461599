// Input storms: random events pushed through SDL's event queue into the real
// window, its handlers and the animation loop, on SDL's offscreen driver with
// a fake clock, so that the huge paces extreme pointer positions make cost no
// time. The state's invariants are checked at every iteration.

#include <gtest/gtest.h>

#include <SDL.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "anim/loop.h"
#include "app/desktop_window.h"
#include "app/program.h"
#include "control/click_count.h"
#include "control/layout.h"

namespace {

// The program's window as SDL's, which these tests open.
app::DesktopWindow& desktop(app::Program& program) { return dynamic_cast<app::DesktopWindow&>(program.window()); }

using anim::Duration;
using anim::Instant;

// Time that passes only when the loop waits.
class FakeClock final : public anim::Clock {
public:
    Instant now() override { return now_; }
    void pass(Duration d) { now_ = Instant::max() - now_ < d ? Instant::max() : now_ + d; }

private:
    Instant now_{};
};

std::string describe(const anim::AnimState& s) {
    std::ostringstream out;
    out << "frame=" << s.frame << " command=" << static_cast<int>(s.command) << " backward_run=" << s.backward_run
        << " forward_run=" << s.forward_run << " drive_mode=" << s.drive_mode;
    return out.str();
}

// What must hold whenever a handler may have run: empty when it does.
std::string broken_between_iterations(const anim::AnimState& s) {
    if (s.frame < 0 || s.frame >= anim::kFrameCount) return "frame out of range: " + describe(s);
    if (s.backward_run && s.forward_run) return "both run flags set: " + describe(s);
    const int command = static_cast<int>(s.command);
    if (command < -2 || command > 3) return "unknown command: " + describe(s);
    return {};
}

// ... and right after the rules, when every command has been carried out.
std::string broken_after_rules(const anim::AnimState& s) {
    if (s.command != anim::Command::Stopped && s.command != anim::Command::Running)
        return "command left after the rules: " + describe(s);
    return broken_between_iterations(s);
}

// UTF-8 of one code point, any value up to 0x10FFFF.
void append_utf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Random events of every kind the window can receive, except those that end
// the program: no ESC key press, no ESC character, no double-click, no quit.
class Storm {
public:
    explicit Storm(std::uint64_t seed, Uint32 window_id) : rng_{seed}, window_id_{window_id} {}

    SDL_Event next() {
        SDL_Event e{};
        const int kind = pick(100);
        if (kind < 25)
            text(e);
        else if (kind < 50)
            motion(e);
        else if (kind < 65)
            button(e);
        else if (kind < 75)
            key(e);
        else if (kind < 90)
            window(e);
        else
            other(e);
        return e;
    }

    std::uint32_t pick(std::uint32_t n) { return static_cast<std::uint32_t>(rng_() % n); }

private:
    // Coordinates on the frame, near its edges, far away, and the extremes.
    int coordinate(int size) {
        switch (pick(6)) {
        case 0:
            return static_cast<int>(pick(static_cast<std::uint32_t>(size) + 4));
        case 1:
            return static_cast<int>(pick(9)) - 4 + (pick(2) ? 0 : size);
        case 2:
            return static_cast<int>(pick(20001)) - 10000;
        case 3:
            return static_cast<int>(rng_());
        case 4: {
            constexpr int kEdges[] = {INT_MIN, INT_MIN + 1, -1, 0, 1, 2, 3, INT_MAX - 1, INT_MAX};
            return kEdges[pick(std::size(kEdges))];
        }
        default:
            return static_cast<int>(pick(40)) + 1;  // near the top-left corner: full pace
        }
    }

    std::uint32_t code_point() {
        switch (pick(8)) {
        case 0:
            return static_cast<unsigned char>("+-,/*. "[pick(7)]);
        case 1:
            return 0x20 + pick(0x5F);  // printable ASCII
        case 2: {                      // controls, but not ESC
            const std::uint32_t c = 1 + pick(0x1F);
            return c == 27 ? 0x7F : c;
        }
        case 3:
            return 0x80 + pick(0x80);  // Latin-1
        case 4:
            return 0x100 + pick(0xD800 - 0x100);  // the rest of the first plane
        case 5:
            return 0xE000 + pick(0x2000);  // private use, specials
        case 6:
            return 0x10000 + pick(0x100000);  // beyond 16 bits
        default:
            return 0x2B + pick(5);  // more command characters
        }
    }

    void text(SDL_Event& e) {
        e.type = SDL_TEXTINPUT;
        e.text.windowID = window_id_;
        std::string s;
        const std::uint32_t count = 1 + pick(8);
        for (std::uint32_t i = 0; i < count && s.size() < 27; ++i) {
            if (pick(10) == 0) {
                // A malformed byte: a stray continuation, a lone lead byte or
                // a byte no UTF-8 uses; never one that ends a string.
                const char bad = static_cast<char>(0x80 + pick(0x80));
                s += bad;
            } else {
                append_utf8(s, code_point());
            }
        }
        std::memcpy(e.text.text, s.data(), s.size());
    }

    void motion(SDL_Event& e) {
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = window_id_;
        e.motion.state = pick(3) == 0 ? SDL_BUTTON_LMASK : 0;
        e.motion.x = coordinate(control::kClientWidth);
        e.motion.y = coordinate(control::kClientHeight);
        e.motion.xrel = coordinate(control::kClientWidth);
        e.motion.yrel = coordinate(control::kClientHeight);
    }

    void button(SDL_Event& e) {
        e.type = pick(2) ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = window_id_;
        e.button.button = pick(3) ? static_cast<Uint8>(1 + pick(3)) : static_cast<Uint8>(pick(256));
        e.button.state = e.type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = static_cast<Uint8>(pick(256));  // SDL's count, which the program does not go by
        e.button.x = coordinate(control::kClientWidth);
        e.button.y = coordinate(control::kClientHeight);
        // Two presses in a row near each other are a double-click, which
        // ends the program: each press lands well away from the one before.
        if (e.type == SDL_MOUSEBUTTONDOWN) {
            if (std::abs(static_cast<long>(e.button.x) - last_press_x_) <= control::kDoubleClickRadius)
                e.button.x = static_cast<Sint32>(last_press_x_ > 0 ? last_press_x_ - 100 : last_press_x_ + 100);
            last_press_x_ = e.button.x;
        }
    }

    void key(SDL_Event& e) {
        e.type = pick(2) ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = window_id_;
        SDL_Keycode sym = static_cast<SDL_Keycode>(rng_());
        if (pick(2)) sym = static_cast<SDL_Keycode>(pick(0x80));
        // ESC pressed ends the program; released it does nothing.
        if (sym == SDLK_ESCAPE && e.type == SDL_KEYDOWN) sym = SDLK_PLUS;
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = static_cast<SDL_Scancode>(pick(SDL_NUM_SCANCODES));
        e.key.keysym.mod = static_cast<Uint16>(pick(0x10000));
        e.key.repeat = static_cast<Uint8>(pick(2));
    }

    void window(SDL_Event& e) {
        constexpr Uint8 kEvents[] = {
            SDL_WINDOWEVENT_SHOWN,      SDL_WINDOWEVENT_HIDDEN,     SDL_WINDOWEVENT_EXPOSED,
            SDL_WINDOWEVENT_MOVED,      SDL_WINDOWEVENT_RESIZED,    SDL_WINDOWEVENT_SIZE_CHANGED,
            SDL_WINDOWEVENT_MINIMIZED,  SDL_WINDOWEVENT_MAXIMIZED,  SDL_WINDOWEVENT_RESTORED,
            SDL_WINDOWEVENT_ENTER,      SDL_WINDOWEVENT_LEAVE,      SDL_WINDOWEVENT_FOCUS_GAINED,
            SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_TAKE_FOCUS, SDL_WINDOWEVENT_HIT_TEST,
            SDL_WINDOWEVENT_CLOSE,      SDL_WINDOWEVENT_NONE};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = pick(8) ? window_id_ : static_cast<Uint32>(rng_());
        e.window.event = kEvents[pick(std::size(kEvents))];
        e.window.data1 = coordinate(control::kClientWidth);
        e.window.data2 = coordinate(control::kClientHeight);
    }

    void other(SDL_Event& e) {
        constexpr Uint32 kTypes[] = {SDL_MOUSEWHEEL, SDL_TEXTEDITING,          SDL_KEYMAPCHANGED, SDL_CLIPBOARDUPDATE,
                                     SDL_USEREVENT,  SDL_RENDER_TARGETS_RESET, SDL_DROPBEGIN};
        e.type = kTypes[pick(std::size(kTypes))];
        if (e.type == SDL_MOUSEWHEEL) {
            e.wheel.windowID = window_id_;
            e.wheel.x = coordinate(10);
            e.wheel.y = coordinate(10);
        }
        if (e.type == SDL_TEXTEDITING) {
            e.edit.windowID = window_id_;
            std::strcpy(e.edit.text, "\x1b+");
            e.edit.start = coordinate(4);
            e.edit.length = coordinate(4);
        }
    }

    std::mt19937_64 rng_;
    Uint32 window_id_;
    long last_press_x_ = INT_MIN;  // where the last press landed
};

// An event arriving as from the window system. Input goes to its handler at
// once and is not queued (SDL_PushEvent then says 0).
void push(const SDL_Event& e) {
    SDL_Event copy = e;
    ASSERT_GE(SDL_PushEvent(&copy), 0) << SDL_GetError();
}

SDL_Event esc_key() {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_ESCAPE;
    e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    return e;
}

SDL_Event text_event(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, text, sizeof e.text.text - 1);
    return e;
}

class StormTest : public testing::Test {
protected:
    static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "offscreen", 1); }

    std::uint64_t seed() const {
        // A failing run names its seed; SHORTSTROKE_STORM_SEED repeats it.
        const char* fixed = std::getenv("SHORTSTROKE_STORM_SEED");
        return fixed != nullptr ? std::strtoull(fixed, nullptr, 10) : std::random_device{}();
    }

    app::SdlVideo video;
    app::Program program;
};

// The loop's view: the real window, with a storm pushed into SDL's queue
// before each pump and the state checked around every step.
class StormView final : public anim::View {
public:
    StormView(app::Program& program, FakeClock& clock, Storm& storm, long events, Duration refresh)
        : program_{program}, clock_{clock}, storm_{storm}, left_{events}, refresh_{refresh} {}

    void show(const anim::Frame& frame) override {
        if (ended_) fault("a frame was shown after the end request");
        if (const std::string broken = broken_after_rules(program_.state()); !broken.empty()) fault(broken);
        if (&frame != &program_.frames()[static_cast<std::size_t>(program_.state().frame)])
            fault("shown frame is not the current frame");
        // No frame follows another sooner than one display refresh.
        const Instant now = clock_.now();
        if (shows_ > 0 && now != Instant::max() && now - last_show_ < refresh_) fault("frame held under a refresh");
        last_show_ = now;
        ++shows_;
        const anim::AnimState& s = program_.state();
        drive_ += s.drive_mode;
        full_ += anim::hold(s.pace) <= refresh_;
        stalled_ += anim::hold(s.pace) > std::chrono::hours{1};
        program_.window().show(frame);
    }

    bool pump() override {
        if (left_ <= 0) {
            // The storm is over: ESC must end the program at this very pump,
            // before a command queued behind it runs.
            push(esc_key());
            push(text_event("-"));
            const anim::Command before = program_.state().command;
            ended_ = true;
            const bool go_on = program_.window().pump();
            if (go_on) fault("ESC after the storm did not end the program");
            if (program_.state().command != before) fault("an event after ESC was handled");
            SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
            return go_on;
        }
        const long batch = std::min<long>(left_, 1 + storm_.pick(512));
        for (long i = 0; i < batch; ++i) push(storm_.next());
        left_ -= batch;
        pushed_ += batch;
        // Now and then the window itself is minimised, hidden and brought back.
        if (storm_.pick(64) == 0) {
            SDL_Window* w = desktop(program_).sdl();
            switch (storm_.pick(4)) {
            case 0:
                SDL_MinimizeWindow(w);
                break;
            case 1:
                SDL_RestoreWindow(w);
                break;
            case 2:
                SDL_HideWindow(w);
                break;
            default:
                SDL_ShowWindow(w);
                SDL_RaiseWindow(w);
                break;
            }
        }
        const bool go_on = program_.window().pump();
        if (!go_on) fault("the storm ended the program");
        if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 0)
            fault("a pump left events in the queue");
        if (const std::string broken = broken_between_iterations(program_.state()); !broken.empty()) fault(broken);
        return go_on;
    }

    // The storm comes in at the pumps; the holds between them pass quietly.
    bool wait(Duration limit) override {
        clock_.pass(limit);
        return true;
    }

    long pushed() const { return pushed_; }
    long shows() const { return shows_; }
    // Iterations in drive mode, at full pace, and at a pace of hours or more.
    long drive() const { return drive_; }
    long full() const { return full_; }
    long stalled() const { return stalled_; }
    const std::string& first_fault() const { return fault_; }

private:
    void fault(const std::string& what) {
        if (fault_.empty()) fault_ = what + " (after " + std::to_string(pushed_) + " events)";
    }

    app::Program& program_;
    FakeClock& clock_;
    Storm& storm_;
    long left_;
    Duration refresh_;
    long pushed_ = 0;
    long shows_ = 0;
    long drive_ = 0, full_ = 0, stalled_ = 0;
    Instant last_show_{};
    bool ended_ = false;
    std::string fault_;
};

TEST_F(StormTest, AMillionRandomEventsKeepTheStateSoundAndEscStillEndsAtOnce) {
    const std::uint64_t s = seed();
    SCOPED_TRACE("SHORTSTROKE_STORM_SEED=" + std::to_string(s));
    ASSERT_TRUE(program.load());

    FakeClock clock;
    Storm storm{s, SDL_GetWindowID(desktop(program).sdl())};
    constexpr Duration kRefresh{16'666'667};
    StormView view{program, clock, storm, 1'000'000, kRefresh};
    anim::run(program.state(), program.frames(), view, clock, kRefresh);

    EXPECT_EQ(view.first_fault(), "");
    EXPECT_EQ(view.pushed(), 1'000'000);
    EXPECT_GT(view.shows(), 1000);
    // The storm reached each regime of the loop.
    EXPECT_GT(view.drive(), 0);
    EXPECT_GT(view.full(), 0);
    EXPECT_GT(view.stalled(), 0);
}

TEST_F(StormTest, StormDuringLoadingLeavesEveryFrameLoaded) {
    const std::uint64_t s = seed();
    SCOPED_TRACE("SHORTSTROKE_STORM_SEED=" + std::to_string(s));
    Storm storm{s, SDL_GetWindowID(desktop(program).sdl())};
    for (int i = 0; i < 50'000; ++i) push(storm.next());

    ASSERT_TRUE(program.load());
    EXPECT_EQ(broken_between_iterations(program.state()), "");
    for (const anim::Frame& f : program.frames())
        EXPECT_EQ(f.pixels.size(), std::size_t{anim::kFrameWidth} * 4 * anim::kFrameHeight);
}

// Each way of ending, placed at random in a stream, ends the pump there: what
// comes before it is handled, nothing after it.
TEST_F(StormTest, AnEndingEventInTheStreamEndsThePumpThere) {
    const std::uint64_t s = seed();
    SCOPED_TRACE("SHORTSTROKE_STORM_SEED=" + std::to_string(s));
    Storm storm{s, SDL_GetWindowID(desktop(program).sdl())};

    const auto left = [](Uint32 type, int x) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = 100;
        return e;
    };
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // Each ender comes last; what goes before it is given before the '*'. A
    // double-click's first click follows a press far outside the picture,
    // so that it pairs with no press of the storm's.
    const std::vector<SDL_Event> enders[] = {
        {esc_key()},
        {quit},
        {left(SDL_MOUSEBUTTONDOWN, -30000), left(SDL_MOUSEBUTTONUP, -30000), left(SDL_MOUSEBUTTONDOWN, 100),
         left(SDL_MOUSEBUTTONUP, 100), left(SDL_MOUSEBUTTONDOWN, 100)},
        {text_event("a\x1b"
                    "b")},
        {text_event("\x1b")}};

    for (const auto& events : enders) {
        const SDL_Event& ender = events.back();
        for (int round = 0; round < 20; ++round) {
            // An ended window takes no more input: each round has its own.
            std::optional<app::Program> window;
            window.emplace();
            const int before = static_cast<int>(storm.pick(1000));
            for (int i = 0; i < before; ++i) push(storm.next());
            for (std::size_t i = 0; i + 1 < events.size(); ++i) push(events[i]);
            push(text_event("*"));
            push(ender);
            push(text_event("-"));
            EXPECT_FALSE(window->window().pump()) << "ending event of type " << ender.type;
            EXPECT_EQ(window->state().command, anim::Command::StepForward)
                << "the command before the end was lost, or one after it ran";
            SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        }
    }
}

// Bytes that no keyboard sends, however they decode, are not characters: an
// overlong form of ESC must not end the program, one of '+' must not run it.
TEST_F(StormTest, MalformedTextIsNeverACharacter) {
    const char* const malformed[] = {
        "\xC0\x9B",
        "\xE0\x80\x9B",
        "\xF0\x80\x80\x9B",  // overlong ESC
        "\xC0\xAB",
        "\xE0\x80\xAB",
        "\xF0\x80\x80\xAB",  // overlong '+'
        "\xED\xA0\x80",
        "\xED\xBF\xBF",  // UTF-16 surrogates
        "\xF8\x88\x80\x80\x80",
        "\xFF",
        "\xC3",
        "\x9B",
        "\xE2\x82",  // invalid, cut short, stray
    };
    for (const char* text : malformed) {
        program.state().command = anim::Command::Stopped;
        push(text_event(text));
        EXPECT_TRUE(program.window().pump()) << "bytes " << testing::PrintToString(std::string{text});
        EXPECT_EQ(program.state().command, anim::Command::Stopped)
            << "bytes " << testing::PrintToString(std::string{text});
    }
    // Sound characters around the damage still count.
    push(text_event("\xC0\x9B+\xFF"));
    EXPECT_TRUE(program.window().pump());
    EXPECT_EQ(program.state().command, anim::Command::RunForward);
}

}  // namespace
