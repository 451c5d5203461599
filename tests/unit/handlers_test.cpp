// The input handlers as tables: characters to commands, pointer positions to
// pace, the drive-mode toggle; and SDL's events translated into those calls.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/area_input.h"
#include "app/handlers.h"
#include "app/input.h"

namespace {

using anim::AnimState;
using app::Outcome;

constexpr int kUnchanged = 99;  // an n no handler writes

TEST(KeyPress, CharactersToCommands) {
    const struct {
        int code;
        int n;
    } cases[] = {
        {'-', -1}, {'+', 3}, {',', 3}, {'/', -2}, {'*', 2}, {' ', 2}, {'.', 2},
        {'a', kUnchanged}, {'A', kUnchanged}, {'5', kUnchanged}, {'0', kUnchanged},
        {13, kUnchanged},      // Enter
        {8, kUnchanged},       // Backspace
        {9, kUnchanged},       // Tab
        {0, kUnchanged},
        {'=', kUnchanged}, {'_', kUnchanged},
        {0xB1, kUnchanged},    // plus-minus sign
        {0x2212, kUnchanged},  // minus sign, beyond Latin-1
        {0x2B + 0x100, kUnchanged},  // same low byte as '+'
        {0xFF0B, kUnchanged},  // fullwidth plus
    };
    for (const auto& c : cases) {
        AnimState s;
        s.n = kUnchanged;
        s.l = 7;
        s.k = 1234.5f;
        s.nm = 1;
        EXPECT_EQ(app::key_press(s, c.code), Outcome::Continue) << c.code;
        EXPECT_EQ(s.n, c.n) << "code " << c.code;
        EXPECT_EQ(s.l, 7);
        EXPECT_EQ(std::get<float>(s.k), 1234.5f);
        EXPECT_EQ(s.nm, 1);
    }
}

TEST(KeyPress, EscEndsInEveryMode) {
    for (int nm : {0, 1}) {
        AnimState s;
        s.nm = nm;
        EXPECT_EQ(app::key_press(s, 27), Outcome::End);
    }
}

TEST(MouseMove, FreeModePaceFromPosition) {
    const struct {
        int x, y;
        float X, Y, k;
    } cases[] = {
        {0, 0, 0.0f, 0.0f, 0.0f},
        {511, 0, 14.853730f, 0.0f, 0.0f},
        {0, 383, 0.0f, 14.960938f, 0.0f},
        {256, 192, 7.441399f, 7.5f, 1674.3148f},
        {511, 383, 14.853730f, 14.960938f, 6666.772f},
        {-10, 100, -0.290680f, 3.90625f, -34.06406f},  // captured, left of the area
    };
    for (const auto& c : cases) {
        const app::Units u = app::to_units(c.x, c.y);
        EXPECT_NEAR(u.X, c.X, 1e-4) << c.x;
        EXPECT_NEAR(u.Y, c.Y, 1e-4) << c.y;
        AnimState s;
        s.n = 1;
        s.mm = 1;
        app::mouse_move(s, u);
        ASSERT_TRUE(std::holds_alternative<float>(s.k));
        EXPECT_NEAR(std::get<float>(s.k), c.k, 0.01) << c.x << "," << c.y;
        EXPECT_EQ(s.n, 1) << "free mode keeps the run";
        EXPECT_EQ(s.mm, 1);
    }
}

TEST(MouseMove, DriveModeStepsByDirection) {
    AnimState s;
    s.nm = 1;
    const struct {
        float Y;
        int n;
    } moves[] = {
        {0.0f, 2},    // the first movement compares with 0: forward
        {3.0f, 2},    // down
        {3.0f, 2},    // sideways
        {2.5f, -2},   // up
        {-1.0f, -2},  // up, above the area while captured
        {20.0f, 2},   // down, below the visible frame
    };
    for (const auto& m : moves) {
        s.n = kUnchanged;
        app::mouse_move(s, {5.0f, m.Y});
        EXPECT_EQ(s.n, m.n) << m.Y;
        EXPECT_EQ(s.yyy, m.Y);
        ASSERT_TRUE(std::holds_alternative<std::int32_t>(s.k));
        EXPECT_EQ(std::get<std::int32_t>(s.k), 10'000);
    }
}

TEST(Click, TogglesDriveModeSavingAndRestoringTheRun) {
    AnimState s;
    s.n = 1;
    s.mm = 1;
    s.m = 0;
    s.l = 4;
    app::click(s);
    EXPECT_EQ(s.nm, 1);
    EXPECT_EQ(std::tie(s.n1, s.mm1, s.m1), std::make_tuple(1, 1, 0));
    EXPECT_EQ(std::tie(s.n, s.mm), std::make_tuple(1, 1)) << "switching on leaves the run alone";

    // Drive-mode movement and the rules stop the run...
    s.n = 0;
    s.mm = 0;
    s.k = std::int32_t{10'000};
    s.yyy = 6.0f;
    app::click(s);
    EXPECT_EQ(s.nm, 0);
    EXPECT_EQ(std::tie(s.n, s.mm, s.m), std::make_tuple(1, 1, 0)) << "switching off resumes the run";
    EXPECT_EQ(std::get<std::int32_t>(s.k), 10'000) << "the pace is not restored";
    EXPECT_EQ(s.yyy, 6.0f) << "nor the last drive-mode Y";
    EXPECT_EQ(s.l, 4);
}

TEST(Click, OnAndOffWithoutMovingChangesNothing) {
    AnimState s;
    s.n = 0;
    s.l = 9;
    app::click(s);
    app::click(s);
    EXPECT_EQ(std::tie(s.nm, s.n, s.m, s.mm, s.l), std::make_tuple(0, 0, 0, 0, 9));
}

// SDL events, built by hand: the translation needs no video subsystem.
SDL_Event text_event(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
    return e;
}

SDL_Event motion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

SDL_Event button(Uint32 type, int x, int y, Uint8 clicks = 1) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    e.button.clicks = clicks;
    return e;
}

TEST(Input, TextCallsTheKeyHandlerOncePerCharacter) {
    const struct {
        const char* text;
        int n;
    } cases[] = {
        {"+", 3}, {"-", -1}, {"+-", -1}, {"-+/", -2}, {"*a", 2},
        {"a", kUnchanged}, {"\xC2\xB1", kUnchanged},   // U+00B1
        {"\xE2\x88\x92", kUnchanged},                   // U+2212
        {"\xF0\x9F\x98\x80", kUnchanged},               // U+1F600, beyond 16 bits
        {"\xF0\x9F\x98\x80.", 2},
        {"\x80+", 3},                                   // a stray continuation byte
        {"\xE2\x88", kUnchanged},                       // cut short
    };
    for (const auto& c : cases) {
        AnimState s;
        s.n = kUnchanged;
        app::Input input{s};
        EXPECT_EQ(input.handle(text_event(c.text)), Outcome::Continue) << c.text;
        EXPECT_EQ(s.n, c.n) << c.text;
    }
}

TEST(AreaInput, CharactersByCodePoint) {
    // The web page hands characters over by code point; one beyond 16 bits
    // must not reach the 16-bit handler cut down to another character.
    const struct {
        std::uint32_t code;
        int n;
        Outcome outcome;
    } cases[] = {
        {'+', 3, Outcome::Continue},         {'/', -2, Outcome::Continue},
        {27, kUnchanged, Outcome::End},      {0xD800 + '+', kUnchanged, Outcome::Continue},  // a surrogate
        {0x1F600, kUnchanged, Outcome::Continue},  // beyond 16 bits
        {0x10000 + '+', kUnchanged, Outcome::Continue},
    };
    for (const auto& c : cases) {
        AnimState s;
        s.n = kUnchanged;
        app::AreaInput input{s};
        EXPECT_EQ(input.character(c.code), c.outcome) << c.code;
        EXPECT_EQ(s.n, c.n) << c.code;
    }
}

TEST(Input, EscFromItsKeyEventAndFromText) {
    AnimState s;
    app::Input input{s};
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_ESCAPE;
    EXPECT_EQ(input.handle(key), Outcome::End);
    key.key.keysym.sym = SDLK_RETURN;
    EXPECT_EQ(input.handle(key), Outcome::Continue);
    EXPECT_EQ(input.handle(text_event("ab\x1b")), Outcome::End);
}

TEST(Input, MovementsOutsideTheFrameAreReportedOnlyWhileCaptured) {
    AnimState s;
    app::Input input{s};
    const auto pace = [&] { return std::get<float>(s.k); };
    s.k = -1.0f;

    input.handle(motion(1, 100));  // on the border
    input.handle(motion(600, 100));  // outside the window
    input.handle(motion(100, 386));  // below the frame
    EXPECT_EQ(pace(), -1.0f);

    input.handle(motion(2, 2));  // the frame's top-left pixel
    EXPECT_EQ(pace(), 0.0f);
    input.handle(motion(2 + 511, 2 + 383));
    EXPECT_NEAR(pace(), 6666.772f, 0.01);

    // A button pressed over the frame captures the pointer until released.
    input.handle(button(SDL_MOUSEBUTTONDOWN, 100, 100));
    input.handle(motion(-20, 50));
    EXPECT_LT(pace(), 0.0f);
    input.handle(motion(2000, 1000));
    EXPECT_GT(pace(), 6666.772f);
    input.handle(button(SDL_MOUSEBUTTONUP, 2000, 1000));
    EXPECT_EQ(s.nm, 0) << "a release outside is no click";
    s.k = -1.0f;
    input.handle(motion(-20, 50));
    EXPECT_EQ(pace(), -1.0f);

    // A press outside the frame captures nothing.
    input.handle(button(SDL_MOUSEBUTTONDOWN, 0, 0));
    input.handle(motion(-20, 50));
    EXPECT_EQ(pace(), -1.0f);
}

TEST(Input, ARepeatedPositionIsNoMovement) {
    // SDL reports the captured pointer's crossing of the window edge as a
    // second motion at the same point; taken as a movement it would step
    // forward after an upward drag.
    AnimState s;
    s.nm = 1;
    app::Input input{s};
    input.handle(button(SDL_MOUSEBUTTONDOWN, 100, 100));
    input.handle(motion(100, 50));
    input.handle(motion(100, -30));
    s.n = kUnchanged;
    input.handle(motion(100, -30));
    EXPECT_EQ(s.n, kUnchanged);
    input.handle(motion(100, -31));
    EXPECT_EQ(s.n, -2);
}

TEST(Input, ClickAndDoubleClick) {
    AnimState s;
    app::Input input{s};
    input.handle(button(SDL_MOUSEBUTTONDOWN, 50, 60));
    EXPECT_EQ(s.nm, 0) << "the click comes with the release";
    input.handle(button(SDL_MOUSEBUTTONUP, 52, 61));
    EXPECT_EQ(s.nm, 1);
    EXPECT_EQ(input.handle(button(SDL_MOUSEBUTTONDOWN, 52, 61, 2)), Outcome::End);

    // A release over the frame after a press outside it is no click.
    AnimState t;
    app::Input other{t};
    other.handle(button(SDL_MOUSEBUTTONDOWN, 0, 0));
    other.handle(button(SDL_MOUSEBUTTONUP, 50, 50));
    EXPECT_EQ(t.nm, 0);
}

}  // namespace
