#include "app/win32/window.h"

#include <windowsx.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <stdexcept>
#include <optional>
#include <string>
#include <utility>

#include "app/environment.h"
#include "app/pixels/pixels.h"
#include "app/scale.h"
#include "app/startup_trace.h"
#include "app/win32/text.h"
#include "app/win32/win32.h"
#include "control/layout.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace app {
namespace {

using control::kClientHeight;
using control::kClientWidth;

constexpr wchar_t kClassName[] = L"shortstroke";
// A caption, the system menu and a minimise box; no sizing border, no maximise box.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr int kIconResource = 1;  // packaging/windows/shortstroke.rc.in
constexpr int kDefaultHz = 60;

// A pointer button's message: the button as the display area numbers them
// (left 1, middle 2, right 3, the side buttons 4 and 5), and which press of a
// multiple click it is as Windows counts them (0 for a release).
struct ButtonMessage {
    int button;
    int clicks;
};
std::optional<ButtonMessage> button_message(UINT message, WPARAM wparam) {
    switch (message) {
    case WM_LBUTTONDOWN: return ButtonMessage{1, 1};
    case WM_LBUTTONDBLCLK: return ButtonMessage{1, 2};
    case WM_LBUTTONUP: return ButtonMessage{1, 0};
    case WM_MBUTTONDOWN: return ButtonMessage{2, 1};
    case WM_MBUTTONDBLCLK: return ButtonMessage{2, 2};
    case WM_MBUTTONUP: return ButtonMessage{2, 0};
    case WM_RBUTTONDOWN: return ButtonMessage{3, 1};
    case WM_RBUTTONDBLCLK: return ButtonMessage{3, 2};
    case WM_RBUTTONUP: return ButtonMessage{3, 0};
    case WM_XBUTTONDOWN:
    case WM_XBUTTONDBLCLK:
    case WM_XBUTTONUP:
        return ButtonMessage{GET_XBUTTON_WPARAM(wparam) == XBUTTON1 ? 4 : 5,
                             message == WM_XBUTTONUP ? 0 : message == WM_XBUTTONDBLCLK ? 2 : 1};
    default: return std::nullopt;
    }
}

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error{what + ": " + last_error()}; }

void register_class(HINSTANCE instance, WNDPROC procedure) {
    WNDCLASSEXW c{};
    c.cbSize = sizeof c;
    // Windows counts double-clicks by the user's settings; the window's own
    // DC is taken once, not at every frame.
    c.style = CS_DBLCLKS | CS_OWNDC;
    c.lpfnWndProc = procedure;
    c.hInstance = instance;
    c.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    c.hIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kIconResource), IMAGE_ICON,
                                            GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
    c.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kIconResource), IMAGE_ICON,
                                              GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    // No background brush: the frames cover the client area, and erasing
    // before each repaint would only flicker.
    c.lpszClassName = kClassName;
    if (RegisterClassExW(&c) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        fail("cannot register the window class");
}

}  // namespace

Win32Window::Win32Window(anim::AnimState& state) : state_{state}, input_{state}, user_scale_{user_scale()} {
    // The manifest says so for the program; a test program has none.
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    register_class(instance, &Win32Window::procedure);
    mark_startup("video");
    window_ = CreateWindowExW(0, kClassName, to_utf16(control::kCaption).c_str(), kStyle, CW_USEDEFAULT,
                              CW_USEDEFAULT, kClientWidth, kClientHeight, nullptr, nullptr, instance, this);
    if (window_ == nullptr) fail("cannot create the window");
    mark_startup("window");
    window_dc_ = GetDC(window_);
    frames_dc_ = CreateCompatibleDC(window_dc_);
    if (window_dc_ == nullptr || frames_dc_ == nullptr) fail("cannot draw in the window");
    RECT placed{};
    GetWindowRect(window_, &placed);
    fit(GetDpiForWindow(window_), {placed.left, placed.top});

    // Precise to well under a millisecond where Windows has such timers
    // (Windows 10 1803 on); a plain one elsewhere, which holds frames to the
    // system's tick.
    timer_ = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
    if (timer_ == nullptr) timer_ = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
    if (timer_ == nullptr) fail("cannot make a timer");
}

Win32Window::~Win32Window() {
    if (timer_ != nullptr) CloseHandle(timer_);
    if (frames_dc_ != nullptr) {
        if (frames_dc_stock_ != nullptr) SelectObject(frames_dc_, frames_dc_stock_);
        DeleteDC(frames_dc_);
    }
    for (Bitmap& frame : frames_) frame.reset();
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
}

int Win32Window::scale_for(UINT dpi) const {
    if (user_scale_) return *user_scale_;
    return choose_scale({std::nullopt, std::nullopt, std::nullopt, static_cast<double>(dpi)}).scale;
}

void Win32Window::fit(UINT dpi, POINT at) {
    scale_ = scale_for(dpi);
    // The caption and borders as Windows draws them for the window now.
    RECT r{0, 0, kClientWidth * scale_, kClientHeight * scale_};
    AdjustWindowRectExForDpi(&r, kStyle, FALSE, 0, GetDpiForWindow(window_));
    const int width = r.right - r.left, height = r.bottom - r.top;
    // On a monitor too small for it, its top-left corner (caption and frame) goes on screen.
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (GetMonitorInfoW(MonitorFromPoint(at, MONITOR_DEFAULTTONEAREST), &monitor)) {
        const RECT& work = monitor.rcWork;
        if (at.x + width > work.right) at.x = std::max<LONG>(work.left, work.right - width);
        if (at.y + height > work.bottom) at.y = std::max<LONG>(work.top, work.bottom - height);
    }
    SetWindowPos(window_, nullptr, at.x, at.y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

anim::Duration Win32Window::refresh() const {
    // The refresh rate of the monitor the window is on; 0 and 1 mean the hardware's default.
    MONITORINFOEXW monitor{};
    monitor.cbSize = sizeof monitor;
    DEVMODEW mode{};
    mode.dmSize = sizeof mode;
    int hz = 0;
    if (GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY), &monitor) &&
        EnumDisplaySettingsW(monitor.szDevice, ENUM_CURRENT_SETTINGS, &mode))
        hz = static_cast<int>(mode.dmDisplayFrequency);
    if (hz <= 1 || hz > 1000) hz = kDefaultHz;
    return std::chrono::duration_cast<anim::Duration>(std::chrono::duration<double>(1.0 / hz));
}

Win32Window::Bitmap Win32Window::make_frame(int slot) {
    const int width = kClientWidth * scale_, height = kClientHeight * scale_, pitch = width * 4;
    scratch_.resize(static_cast<std::size_t>(pitch) * height);
    draw_client_border(scratch_.data(), pitch, scale_);
    source_->decode_into(slot, anim::PixelOrder::BGRX, scale_, display_area(scratch_.data(), pitch, scale_), pitch);
    Bitmap bitmap{CreateCompatibleBitmap(window_dc_, width, height)};
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    if (!bitmap || SetDIBits(window_dc_, bitmap.get(), 0, static_cast<UINT>(height), scratch_.data(), &info,
                             DIB_RGB_COLORS) != height)
        fail("cannot make frame " + std::to_string(slot) + " ready to show");
    return bitmap;
}

anim::Frame Win32Window::prepare(int slot, FrameSource& source) {
    source_ = &source;
    frames_.at(static_cast<std::size_t>(slot)) = make_frame(slot);
    prepared_ = std::max(prepared_, slot + 1);
    // Every frame is in its bitmap: the program keeps no copy of its own.
    if (slot == anim::kFrameCount - 1) scratch_ = {};
    return {anim::PixelOrder::BGRX, anim::kFrameWidth * scale_, anim::kFrameHeight * scale_, {}, slot};
}

void Win32Window::draw(int x, int y, int width, int height) {
    if (current_ < 0) return;
    const HGDIOBJ before = SelectObject(frames_dc_, frames_.at(static_cast<std::size_t>(current_)).get());
    if (frames_dc_stock_ == nullptr) frames_dc_stock_ = before;
    BitBlt(window_dc_, x, y, width, height, frames_dc_, x, y, SRCCOPY);
    // GDI may batch the copy; the loop sleeps next, and the frame must be on screen before.
    GdiFlush();
}

void Win32Window::show(const anim::Frame& frame) {
    rethrow();
    const bool first = current_ < 0;
    const bool same = frame.slot == current_;
    current_ = frame.slot;
    if (first) {
        // The window appears with its first frame, painted as it is shown.
        // SW_SHOWDEFAULT: as the shortcut that started the program says (minimised, say).
        ShowWindow(window_, SW_SHOWDEFAULT);
        mark_startup("mapped");
        UpdateWindow(window_);
        mark_startup("presented");
        return;
    }
    // Nobody sees a minimised window, and a stopped animation's frame is on
    // screen already (WM_PAINT repaints what was covered).
    if (minimised_ || same) return;
    draw(0, 0, kClientWidth * scale_, kClientHeight * scale_);
}

bool Win32Window::pump() {
    // A wait that ran to its deadline found nothing had come; asking again
    // at once would find nothing new.
    if (!fresh_) take_in();
    fresh_ = false;
    rethrow();
    return !ending_;
}

bool Win32Window::wait(anim::Duration limit) {
    fresh_ = false;
    if (ending_) return false;
    if (limit <= anim::Duration::zero()) {
        take_in();
        rethrow();
        return !ending_;
    }
    // A minimised window has nothing to show: it sleeps until a message comes.
    DWORD handles = 0;
    if (!minimised_ || current_ < 0) {
        // In 100 ns units, rounded up so as not to wake early; negative: relative.
        LARGE_INTEGER due{};
        due.QuadPart = -static_cast<LONGLONG>(std::min<anim::Duration::rep>(limit.count(), LLONG_MAX - 99) / 100 + 1);
        if (!SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE)) fail("cannot set the timer");
        handles = 1;
    }
    const DWORD woke = MsgWaitForMultipleObjectsEx(handles, &timer_, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (woke == WAIT_FAILED) fail("cannot wait for input");
    if (handles == 1 && woke == WAIT_OBJECT_0)
        fresh_ = true;
    else
        take_in();
    rethrow();
    return !ending_;
}

void Win32Window::take_in() {
    MSG message;
    while (!ending_ && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            ending_ = true;
            break;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void Win32Window::rethrow() {
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

LRESULT CALLBACK Win32Window::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        // The object comes with the first message; every later one finds it in the window.
        auto* self = static_cast<Win32Window*>(reinterpret_cast<const CREATESTRUCTW*>(lparam)->lpCreateParams);
        self->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) return DefWindowProcW(window, message, wparam, lparam);
    // No exception may cross Windows' own frames on its way back to the loop.
    try {
        return self->handle(message, wparam, lparam);
    } catch (...) {
        self->failure_ = std::current_exception();
        self->ending_ = true;
        return 0;
    }
}

void Win32Window::button(int button, LPARAM at, int clicks) {
    const int x = to_logical(GET_X_LPARAM(at), scale_), y = to_logical(GET_Y_LPARAM(at), scale_);
    if (clicks > 0) {
        if (input_.button_down(button, x, y, clicks) == control::Outcome::End) ending_ = true;
    } else {
        input_.button_up(button, x, y);
    }
    // A button held since a press over the frame: movements anywhere are the window's until it is released.
    const bool held = input_.pointer().held != 0;
    if (held && GetCapture() != window_) SetCapture(window_);
    if (!held && GetCapture() == window_) ReleaseCapture();
}

LRESULT Win32Window::handle(UINT message, WPARAM wparam, LPARAM lparam) {
    // Nothing runs after an end request: later input is dropped.
    const bool input = (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) || message == WM_CHAR;
    if (ending_ && input) return 0;
    if (const auto press = button_message(message, wparam)) {
        button(press->button, lparam, press->clicks);
        // The side buttons' messages say they were handled.
        return message >= WM_XBUTTONDOWN && message <= WM_XBUTTONDBLCLK ? TRUE : 0;
    }
    switch (message) {
    case WM_CHAR:
        // One UTF-16 unit: a character beyond 16 bits comes as two surrogates, which the handler skips.
        if (input_.character(static_cast<std::uint32_t>(wparam)) == control::Outcome::End) ending_ = true;
        return 0;
    case WM_MOUSEMOVE:
        input_.motion(to_logical(GET_X_LPARAM(lparam), scale_), to_logical(GET_Y_LPARAM(lparam), scale_));
        return 0;
    case WM_CAPTURECHANGED:
        // Taken away (a switch to another program) with buttons still held:
        // their releases go elsewhere, so they end here, off the frame, as no click.
        if (reinterpret_cast<HWND>(lparam) != window_)
            for (int b = 1; b <= 5; ++b)
                if ((input_.pointer().held & (1u << b)) != 0) input_.button_up(b, INT_MIN, INT_MIN);
        return 0;
    case WM_CLOSE:
        // The close button, Alt+F4, the taskbar's Close: the program ends as for ESC.
        ending_ = true;
        return 0;
    case WM_SIZE:
        minimised_ = wparam == SIZE_MINIMIZED;
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(window_, &paint);
        const RECT& r = paint.rcPaint;
        draw(r.left, r.top, r.right - r.left, r.bottom - r.top);
        EndPaint(window_, &paint);
        return 0;
    }
    case WM_DPICHANGED: {
        // Moved to a monitor of another density: the frames at its scale,
        // where that differs, and the window sized for them where Windows suggests.
        const auto& suggested = *reinterpret_cast<const RECT*>(lparam);
        const int before = scale_;
        // No bitmap is deleted while the memory DC holds it.
        if (frames_dc_stock_ != nullptr) SelectObject(frames_dc_, frames_dc_stock_);
        fit(HIWORD(wparam), {suggested.left, suggested.top});
        if (scale_ != before) {
            for (int slot = 0; slot < prepared_; ++slot) frames_.at(static_cast<std::size_t>(slot)) = make_frame(slot);
            if (prepared_ == anim::kFrameCount) scratch_ = {};
        }
        InvalidateRect(window_, nullptr, FALSE);
        return 0;
    }
    default:
        return DefWindowProcW(window_, message, wparam, lparam);
    }
}

std::unique_ptr<Window> open_win32_window(anim::AnimState& state) { return std::make_unique<Win32Window>(state); }

}  // namespace app
