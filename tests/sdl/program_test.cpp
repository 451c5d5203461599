// The window on SDL's offscreen video driver: layout, what it draws, and its
// event pump feeding the handlers.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "anim/frames.h"
#include "anim/stored_frames.h"
#include "app/sdl/window.h"
#include "app/program.h"
#include "control/layout.h"
#include "sunken_edge.h"

namespace {

// The program's window as SDL's, which these tests open.
app::DesktopWindow& desktop(app::Program& program) { return dynamic_cast<app::DesktopWindow&>(program.window()); }

class ProgramTest : public testing::Test {
protected:
    // At the scale the environment asks for; 1 unless a test says otherwise.
    static void SetUpTestSuite() { use_scale("1"); }
    static void use_scale(const char* scale) {
        SDL_setenv("SDL_VIDEODRIVER", "offscreen", 1);
        SDL_setenv("SHORTSTROKE_SCALE", scale, 1);
    }

    // Colour of a client pixel, read back from the window's surface.
    SDL_Color at(int x, int y) {
        SDL_Surface* s = SDL_GetWindowSurface(desktop(program).sdl());
        Uint32 px = 0;
        std::memcpy(&px, static_cast<Uint8*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel,
                    s->format->BytesPerPixel);
        SDL_Color c{};
        SDL_GetRGB(px, s->format, &c.r, &c.g, &c.b);
        return c;
    }

    // How many pixels of the frame area differ from the decoded frame `slot`
    // of the window's scale, which lies at (2, 2) times the scale.
    int differences(int slot) {
        const int scale = desktop(program).scale();
        const auto want = anim::decode_frame(scale == 2 ? anim::stored_frame_2x(slot) : anim::stored_frame(slot),
                                             anim::PixelOrder::RGBX, scale);
        int wrong = 0;
        for (int y = 0; y < want.height; ++y)
            for (int x = 0; x < want.width; ++x) {
                const SDL_Color c = at(2 * scale + x, 2 * scale + y);
                const auto* p = &want.pixels[(y * want.width + x) * 4];
                wrong += c.r != p[0] || c.g != p[1] || c.b != p[2];
            }
        return wrong;
    }

    // How many pixels of the window around the frame are off the sunken edge
    // (tests/common/sunken_edge.h), at the window's scale.
    int edge_differences() {
        return edge::differences(desktop(program).scale(), [&](int x, int y) {
            const SDL_Color c = at(x, y);
            return edge::Rgb{c.r, c.g, c.b};
        });
    }

    static void push_text(const char* text) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        std::strncpy(e.text.text, text, sizeof e.text.text - 1);
        SDL_PushEvent(&e);
    }

    static void push(Uint32 type) {
        SDL_Event e{};
        e.type = type;
        SDL_PushEvent(&e);
    }

    // As the program starts: frame 0 decoded ahead, at scale 1, while SDL
    // starts (decoded again at scale 2).
    app::FrameSource first;
    app::SdlVideo video;
    app::Program program{app::WindowSystem::Other, &first};
};

TEST_F(ProgramTest, CaptionAndFixedClientSize) {
    EXPECT_STREQ(SDL_GetWindowTitle(desktop(program).sdl()), control::kCaption);
    EXPECT_EQ(std::strlen(SDL_GetWindowTitle(desktop(program).sdl())), 84u);
    int w = 0, h = 0;
    SDL_GetWindowSize(desktop(program).sdl(), &w, &h);
    EXPECT_EQ(w, control::kClientWidth);
    EXPECT_EQ(h, control::kClientHeight);
    EXPECT_EQ(SDL_GetWindowFlags(desktop(program).sdl()) & SDL_WINDOW_RESIZABLE, 0u);
}

TEST_F(ProgramTest, LoadingShowsFrameZeroUnscaledInsideTheSunkenBorder) {
    ASSERT_TRUE(program.load());
    EXPECT_EQ(differences(0), 0);

    EXPECT_EQ(edge_differences(), 0) << "pixels off the sunken edge";
}

TEST_F(ProgramTest, EveryTableSlotHoldsItsOwnFrame) {
    ASSERT_TRUE(program.load());
    for (int s = 0; s < anim::kFrameCount; ++s) {
        program.window().show(program.frames()[s]);
        EXPECT_EQ(differences(s), 0) << "slot " << s;
    }
}

TEST_F(ProgramTest, AnyOrderOfFramesLeavesExactlyTheLastOnScreen) {
    // Jumps, steps both ways, repeats (which copy nothing) and wraps must all
    // end in the exact frame.
    ASSERT_TRUE(program.load());
    for (int s : {1, 2, 4, 3, 3, 17, 0, 16, 9, 9, 10, 8, 0}) {
        program.window().show(program.frames()[s]);
        ASSERT_EQ(differences(s), 0) << "slot " << s;
    }
}

TEST_F(ProgramTest, PumpDispatchesInputToTheHandlers) {
    push_text("+");
    EXPECT_TRUE(program.window().pump());
    EXPECT_EQ(program.state().command, anim::Command::RunForward);

    push_text("-");
    push_text("*");
    EXPECT_TRUE(program.window().pump());
    EXPECT_EQ(program.state().command, anim::Command::StepForward) << "of two commands in one pump the last counts";

    EXPECT_TRUE(program.window().pump()) << "a pump with nothing pending returns at once";
}

TEST_F(ProgramTest, EndRequestsStopThePumpBeforeLaterEvents) {
    const Uint32 ends[] = {SDL_QUIT, SDL_KEYDOWN};
    for (Uint32 type : ends) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = SDLK_ESCAPE;
        SDL_PushEvent(&e);
        push_text("+");
        program.state().command = anim::Command::Stopped;
        EXPECT_FALSE(program.window().pump());
        EXPECT_EQ(program.state().command, anim::Command::Stopped) << "nothing after the end request runs";
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
}

TEST_F(ProgramTest, EscDuringLoadingEndsIt) {
    SDL_Event esc{};
    esc.type = SDL_KEYDOWN;
    esc.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&esc);
    EXPECT_FALSE(program.load());
    EXPECT_EQ(differences(0), 0) << "frame 0 was on screen before the first pump";
    EXPECT_TRUE(program.frames()[2].pixels.empty());
}

TEST_F(ProgramTest, RunShowsTheNextFrameAndEndsAtAQuitRequest) {
    ASSERT_TRUE(program.load());
    push(SDL_QUIT);
    program.animate();  // shows frame 1, holds it, then the pump sees the quit
    EXPECT_EQ(differences(1), 0);
    EXPECT_EQ(program.state().frame, 1);
}

// SHORTSTROKE_SCALE=2: the window, its border and its frames at twice the layout's size.
class DenseProgramTest : public ProgramTest {
protected:
    static void SetUpTestSuite() { use_scale("2"); }
    static void TearDownTestSuite() { use_scale("1"); }
};

TEST_F(DenseProgramTest, WindowBorderAndFramesAtTwiceTheSize) {
    ASSERT_EQ(desktop(program).scale(), 2);
    int w = 0, h = 0;
    SDL_GetWindowSize(desktop(program).sdl(), &w, &h);
    EXPECT_EQ(w, 2 * control::kClientWidth);
    EXPECT_EQ(h, 2 * control::kClientHeight);
    ASSERT_TRUE(program.load());
    EXPECT_EQ(program.frames()[0].width, 2 * anim::kFrameWidth);
    EXPECT_EQ(differences(0), 0);
    for (int s : {5, 17, 1}) {
        program.window().show(program.frames()[s]);
        EXPECT_EQ(differences(s), 0) << "slot " << s;
    }
    // Every strip of the sunken edge twice as thick and twice as long.
    EXPECT_EQ(edge_differences(), 0) << "pixels off the sunken edge at twice its size";
}

}  // namespace
