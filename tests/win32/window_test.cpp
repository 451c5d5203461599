// The Win32 window under Wine: layout, what it draws, its messages feeding
// the handlers, and a move to a monitor of another density.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "anim/frames.h"
#include "anim/stored_frames.h"
#include "app/program.h"
#include "app/win32/window.h"
#include "control/layout.h"
#include "sunken_edge.h"

namespace {

// The client area as it is on screen, 4 bytes a pixel, blue first.
struct Screenshot {
    // bgrx holds width × height × 4 bytes, row by row from the top.
    int width = 0, height = 0;
    std::vector<std::uint8_t> bgrx;
    // Reorders the blue-first bytes to red, green, blue; x and y must lie within width and height.
    edge::Rgb at(int x, int y) const {
        const std::uint8_t* p = &bgrx[(static_cast<std::size_t>(y) * width + x) * 4];
        return {p[2], p[1], p[0]};
    }
};

// Members are built in declaration order: the pointer is parked before the window exists, and
// source exists before program is given its address.
class Win32WindowTest : public testing::Test {
protected:
    // The real pointer kept off the window, where no move of it reaches the
    // handlers between the messages a test posts.
    Win32WindowTest() : parked{SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1) != 0},
                        program{app::WindowSystem::Other, &source} {}

    // A reference dynamic_cast throws std::bad_cast if the window is not a Win32Window.
    app::Win32Window& window() { return dynamic_cast<app::Win32Window&>(program.window()); }

    // The client rectangle's left and top are 0, so right and bottom are its width and height.
    SIZE client_size() {
        RECT r{};
        GetClientRect(window().handle(), &r);
        return {r.right, r.bottom};
    }

    // Copies the client area through a memory device context into a 32-bit DIB; the negative
    // height makes it top-down, matching Screenshot's row order.
    Screenshot screenshot() {
        const SIZE size = client_size();
        Screenshot shot{size.cx, size.cy, {}};
        BITMAPINFO info{};
        info.bmiHeader = {sizeof info.bmiHeader, size.cx, -size.cy, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        HDC screen = GetDC(window().handle());
        HDC memory = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ before = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, size.cx, size.cy, screen, 0, 0, SRCCOPY);
        // The blit must be finished before the bits are read.
        GdiFlush();
        const auto* p = static_cast<const std::uint8_t*>(bits);
        shot.bgrx.assign(p, p + static_cast<std::size_t>(size.cx) * size.cy * 4);
        // The old bitmap is selected back before the new one is deleted, then the contexts are
        // released.
        SelectObject(memory, before);
        DeleteObject(bitmap);
        DeleteDC(memory);
        ReleaseDC(window().handle(), screen);
        return shot;
    }

    // Pixels of the picture that differ from stored frame `slot` at the window's scale.
    int differences(int slot) {
        const int scale = window().scale();
        // Decodes the 2x stored set at scale 2, the 1x set otherwise, so want is 1024 × 768 or 512
        // × 384.
        const anim::Frame want = anim::decode_frame(
            scale == 2 ? anim::stored_frame_2x(slot) : anim::stored_frame(slot), anim::PixelOrder::BGRX, scale);
        const Screenshot shot = screenshot();
        int wrong = 0;
        for (int y = 0; y < want.height; ++y)
            for (int x = 0; x < want.width; ++x) {
                const std::uint8_t* p = &want.pixels[(static_cast<std::size_t>(y) * want.width + x) * 4];
                // The picture starts at the display area's offset times the scale, so at scale 2
                // both offsets double.
                wrong += !(shot.at(control::kAreaX * scale + x, control::kAreaY * scale + y) ==
                           edge::Rgb{p[2], p[1], p[0]});
            }
        return wrong;
    }

    int edge_differences() {
        const Screenshot shot = screenshot();
        return edge::differences(window().scale(), [&](int x, int y) { return shot.at(x, y); });
    }

    // Posting only queues the message; the handlers see it at the next pump or wait.
    void post(UINT message, WPARAM wparam = 0, LPARAM lparam = 0) {
        PostMessageW(window().handle(), message, wparam, lparam);
    }

    bool parked;
    app::FrameSource source;
    app::Program program;
};

TEST_F(Win32WindowTest, CaptionFixedFrameAndIcons) {
    const HWND w = window().handle();
    wchar_t caption[200]{};
    GetWindowTextW(w, caption, 200);
    const std::string expected = control::kCaption;
    // Widens byte by byte, which matches only while the caption is ASCII.
    EXPECT_EQ(std::wstring(caption), std::wstring(expected.begin(), expected.end()));
    EXPECT_EQ(expected.size(), 84u);
    const SIZE size = client_size();
    EXPECT_EQ(size.cx, control::kClientWidth);
    EXPECT_EQ(size.cy, control::kClientHeight);
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(w, GWL_STYLE));
    EXPECT_EQ(style & (WS_THICKFRAME | WS_MAXIMIZEBOX), 0u) << "fixed size";
    EXPECT_NE(style & WS_MINIMIZEBOX, 0u);
    EXPECT_NE(style & WS_SYSMENU, 0u) << "close button";
    // Without this class style the window gets no double-click messages, which the end-request
    // test relies on.
    EXPECT_NE(GetClassLongPtrW(w, GCL_STYLE) & CS_DBLCLKS, 0u) << "Windows counts double-clicks";
}

TEST_F(Win32WindowTest, ShowsEachFrameExactlyInsideTheSunkenBorder) {
    ASSERT_TRUE(program.load());
    // Loading puts frame 0 on screen before it returns.
    EXPECT_EQ(differences(0), 0) << "frame 0, shown as loading starts";
    EXPECT_EQ(edge_differences(), 0);
    // Jumps, steps both ways, repeats (which draw nothing) and wraps.
    for (int s : {1, 2, 4, 3, 3, 17, 0, 16, 9, 9, 10, 8}) {
        // Shows the frame directly, not through a pump, and checks it at once.
        program.window().show(program.frames()[s]);
        ASSERT_EQ(differences(s), 0) << "slot " << s;
    }
}

TEST_F(Win32WindowTest, MessagesReachTheHandlersInOnePump) {
    ASSERT_TRUE(program.load());
    post(WM_CHAR, '+');
    // Pump returns true while no end request has come.
    EXPECT_TRUE(program.window().pump());
    EXPECT_EQ(program.state().command, anim::Command::RunForward);
    post(WM_CHAR, '-');
    post(WM_CHAR, '*');
    EXPECT_TRUE(program.window().pump());
    EXPECT_EQ(program.state().command, anim::Command::StepForward) << "of two commands in one pump the last counts";

    // A click over the picture: drive mode; a movement then steps.
    post(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 100));
    // A press and release one pixel apart over the picture count as a click.
    post(WM_LBUTTONUP, 0, MAKELPARAM(101, 100));
    EXPECT_TRUE(program.window().pump());
    EXPECT_TRUE(program.state().drive_mode);
    // Moving down (y 100 to 120) steps forward; moving up (120 to 90) steps backward.
    post(WM_MOUSEMOVE, 0, MAKELPARAM(101, 120));
    EXPECT_TRUE(program.window().pump());
    EXPECT_EQ(program.state().command, anim::Command::StepForward);
    post(WM_MOUSEMOVE, 0, MAKELPARAM(101, 90));
    EXPECT_TRUE(program.window().pump());
    EXPECT_EQ(program.state().command, anim::Command::StepBackward);

    // A press off the picture and a release on it is no click.
    post(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 100));
    post(WM_LBUTTONUP, 0, MAKELPARAM(100, 100));
    EXPECT_TRUE(program.window().pump());
    // Still on: the release alone did not switch drive mode.
    EXPECT_TRUE(program.state().drive_mode);
}

TEST_F(Win32WindowTest, EveryEndRequestStopsThePumpBeforeLaterInput) {
    const struct {
        const char* name;
        UINT message;
        WPARAM wparam;
        LPARAM lparam;
    } ends[] = {
        {"ESC", WM_CHAR, 27, 0},
        {"double-click", WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(200, 200)},
        {"close", WM_CLOSE, 0, 0},
    };
    for (const auto& end : ends) {
        app::FrameSource frames;
        // A fresh program per case, so one ended pump cannot affect the next.
        app::Program p{app::WindowSystem::Other, &frames};
        ASSERT_TRUE(p.load()) << end.name;
        PostMessageW(dynamic_cast<app::Win32Window&>(p.window()).handle(), end.message, end.wparam, end.lparam);
        // Queued behind the end request: if it were handled, command would become RunForward.
        PostMessageW(dynamic_cast<app::Win32Window&>(p.window()).handle(), WM_CHAR, '+', 0);
        // Reset after loading, so only the posted messages can change it.
        p.state().command = anim::Command::Stopped;
        EXPECT_FALSE(p.window().pump()) << end.name;
        EXPECT_EQ(p.state().command, anim::Command::Stopped) << end.name << ": nothing after the end request runs";
    }
}

// Loading pumps messages, so an ESC queued beforehand ends it and makes it return false.
TEST_F(Win32WindowTest, EscDuringLoadingEndsIt) {
    post(WM_CHAR, 27);
    EXPECT_FALSE(program.load());
    EXPECT_EQ(differences(0), 0) << "frame 0 was on screen before the first pump";
}

TEST_F(Win32WindowTest, WaitReturnsForInputBeforeItsLimit) {
    ASSERT_TRUE(program.load());
    post(WM_CHAR, '/');
    // Returns as soon as the '/' is handled, long before the hour.
    EXPECT_TRUE(program.window().wait(std::chrono::hours{1}));
    EXPECT_EQ(program.state().command, anim::Command::StepBackward);
    post(WM_CLOSE);
    EXPECT_FALSE(program.window().wait(std::chrono::hours{1}));
}

// A move to a monitor of 192 dpi and back: the window, its border and its
// frames at twice the size, the pointer read in device pixels, then as before.
TEST_F(Win32WindowTest, FollowsTheMonitorsDensity) {
    ASSERT_TRUE(program.load());
    program.window().show(program.frames()[5]);
    RECT suggested{40, 30, 1100, 900};
    // Both DPI values are 192, twice the 96 base, so scale 2; only the suggested position is kept,
    // since the client size comes out 2× the layout whatever the rectangle's size.
    SendMessageW(window().handle(), WM_DPICHANGED, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&suggested));
    ASSERT_EQ(window().scale(), 2);
    SIZE size = client_size();
    EXPECT_EQ(size.cx, 2 * control::kClientWidth);
    EXPECT_EQ(size.cy, 2 * control::kClientHeight);
    RECT placed{};
    GetWindowRect(window().handle(), &placed);
    EXPECT_EQ(placed.left, 40);
    EXPECT_EQ(placed.top, 30);
    // Paints the invalidated area now, before the screenshot reads it.
    UpdateWindow(window().handle());
    EXPECT_EQ(differences(5), 0);
    EXPECT_EQ(edge_differences(), 0);
    program.window().show(program.frames()[6]);
    EXPECT_EQ(differences(6), 0);

    // The frame's bottom-right pixel in device pixels: the pace there, about 6,667.
    post(WM_MOUSEMOVE, 0, MAKELPARAM(2 * (control::kAreaX + 511) + 1, 2 * (control::kAreaY + 383) + 1));
    EXPECT_TRUE(program.window().pump());
    // The pace here is the float alternative; std::get would throw if it held another.
    EXPECT_NEAR(std::get<float>(program.state().pace), 6666.772f, 0.01);

    SendMessageW(window().handle(), WM_DPICHANGED, MAKEWPARAM(96, 96), reinterpret_cast<LPARAM>(&suggested));
    ASSERT_EQ(window().scale(), 1);
    size = client_size();
    EXPECT_EQ(size.cx, control::kClientWidth);
    UpdateWindow(window().handle());
    EXPECT_EQ(differences(6), 0);
}

// SHORTSTROKE_SCALE=2 at 96 dpi, and kept when the density changes.
TEST(Win32WindowScale, TheUsersScaleOverridesTheDensity) {
    // Set before the program is constructed, since the window reads its scale on creation.
    _putenv_s("SHORTSTROKE_SCALE", "2");
    {
        app::FrameSource frames;
        app::Program program{app::WindowSystem::Other, &frames};
        auto& window = dynamic_cast<app::Win32Window&>(program.window());
        EXPECT_EQ(window.scale(), 2);
        RECT r{};
        GetClientRect(window.handle(), &r);
        EXPECT_EQ(r.right, 2 * control::kClientWidth);
        EXPECT_EQ(r.bottom, 2 * control::kClientHeight);
        ASSERT_TRUE(program.load());
        RECT suggested{0, 0, 600, 500};
        // A change to 96 DPI, which alone would give scale 1, leaves the user's 2.
        SendMessageW(window.handle(), WM_DPICHANGED, MAKEWPARAM(96, 96), reinterpret_cast<LPARAM>(&suggested));
        EXPECT_EQ(window.scale(), 2);
    }
    // An empty value removes the variable on Windows, so later tests use the DPI again.
    _putenv_s("SHORTSTROKE_SCALE", "");
}

}  // namespace
