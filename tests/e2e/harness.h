#pragma once
// End-to-end harness: a private Xvfb, the program started on it, its window
// found by caption, the frame on screen read back and named by slot, and real
// X input sent with xdotool. The program can meet a window manager there, or a
// Wayland compositor that shows its output in an X window and takes its input
// from there. Apart from those: KWin on a virtual output at a fractional
// scale, where the program's own protocol log tells what it showed.

#include <X11/Xlib.h>

#include "control/layout.h"
#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <utility>
#include <string>
#include <vector>

namespace e2e {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

// Paths set by the build; overridable from the environment for runs by hand.
std::string program_path();
std::string xvfb_path();
std::string xdotool_path();
std::string kwin_path();
// What the program is started through, if anything: SHORTSTROKE_LAUNCHER from
// the environment (the Windows build's Wine wrapper), else empty.
std::string launcher_path();

// A child process whose stdout and stderr go to files. Killed and reaped on
// destruction if still running.
class Child {
public:
    // `env` changes the inherited environment: a value sets, nullopt removes.
    Child(const std::vector<std::string>& argv, const std::map<std::string, std::optional<std::string>>& env = {});
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }
    Clock::time_point started() const { return started_; }
    // The exit status, or 128 + signal for a killed child; nullopt if it is
    // still running after `timeout`.
    std::optional<int> wait_exit(Seconds timeout);
    bool running();
    void signal(int sig);
    std::string stdout_text() const;
    std::string stderr_text() const;
    // From /proc while it runs: the CPU seconds of all its threads, how
    // often they have gone to sleep and been woken, and a memory figure in kB
    // ("VmRSS", "VmHWM"; -1 when not found).
    double cpu_seconds() const;
    long long wake_ups() const;
    long memory_kb(const std::string& field) const;
    // Once it has ended: its peak resident memory in kB (the kernel's
    // high-water mark, VmHWM while it ran); -1 before.
    long peak_kb() const { return peak_kb_; }

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
    long peak_kb_ = -1;
    Clock::time_point started_;
    std::string out_path_;
    std::string err_path_;
};

// A program's stderr without the Wayland protocol log (WAYLAND_DEBUG=1)
// that libwayland writes there too.
std::string without_protocol_log(const std::string& text);

// KWin on a virtual output of its own (no X server, no GPU) at `scale`, as a
// desktop set to 150 % has it, say; the output's size in logical pixels. No
// Xwayland. Its settings, caches and runtime folder are its own, and it stays
// off any session bus: nothing of the user's desktop is read or touched.
class Kwin {
public:
    explicit Kwin(double scale, int width = 1280, int height = 1024);
    ~Kwin();
    Kwin(const Kwin&) = delete;
    Kwin& operator=(const Kwin&) = delete;

    // What a client needs to connect to it, and no X display to go to instead.
    std::map<std::string, std::optional<std::string>> client_env() const;
    Child& server() { return *server_; }
    // From the start of the process until its socket was there.
    Seconds startup() const { return startup_; }

private:
    std::string dir_;  // runtime folder (mode 0700), settings and caches, the copy of the binary
    std::optional<Child> server_;
    Seconds startup_{};
};

struct PixelSize {
    int width = 0, height = 0;
    friend bool operator==(const PixelSize&, const PixelSize&) = default;
};
inline void PrintTo(const PixelSize& s, std::ostream* os) { *os << s.width << " x " << s.height; }

// What a client's protocol log (WAYLAND_DEBUG=1) shows of its window: the
// surface it made its xdg_surface of (the last one, where there were more).
struct LoggedWindow {
    std::string surface;                // e.g. "wl_surface@29"
    std::optional<PixelSize> viewport;  // the destination its viewport was last given, if it has one
    // Each buffer committed to it, in order: its size from the request that
    // made it (wl_shm's, linux-dmabuf's, wl_drm's), nullopt for one made any
    // other way.
    std::vector<std::optional<PixelSize>> committed;
};
std::optional<LoggedWindow> logged_window(const std::string& log);

// The X screen Xvfb offers.
struct Screen {
    int width = 1280;
    int height = 1024;
    int depth = 24;
    std::vector<std::string> options;  // more Xvfb arguments, e.g. {"-cc", "5"}
    // The density the desktop announces: 2 is a high-density screen, the X
    // resource Xft.dpi 192 (a Wayland compositor's output scale 2).
    int scale = 1;
};

// A screen of twice the usual density and size.
Screen dense_screen();
// The screen a whole run asks for: SHORTSTROKE_E2E_SCALE=2 is dense_screen(), else the usual one.
Screen screen_from_env();

// An Xvfb server of our own on the first free display number (Xvfb picks it
// and reports it once it accepts clients).
class Xvfb {
public:
    explicit Xvfb(const Screen& screen = {});
    const Screen& screen() const { return screen_; }
    const std::string& display() const { return display_; }
    Child& server() { return *server_; }

private:
    Screen screen_;
    std::optional<Child> server_;
    std::string display_;
};

// Pixels as 8-bit R, G, B triples, rows packed.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
    std::array<std::uint8_t, 3> at(int x, int y) const {
        const auto* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
        return {p[0], p[1], p[2]};
    }
};

struct WindowInfo {
    int x = 0, y = 0;  // client origin on the root window
    int width = 0, height = 0;
    bool viewable = false;
    std::string wm_name, net_wm_name;
    bool has_min = false, has_max = false;
    int min_w = 0, min_h = 0, max_w = 0, max_h = 0;
};

// One Xlib connection. X errors (a window gone or unmapped) are recorded, not fatal.
class XConnection {
public:
    explicit XConnection(const std::string& display);
    ~XConnection();
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    Display* get() const { return dpy_; }
    // A client window whose WM_NAME or _NET_WM_NAME is exactly `caption`
    // (`prefix`: starts with it), at the top level or inside a window manager's frame.
    std::optional<Window> find_window(const std::string& caption, bool prefix = false) const;
    std::optional<WindowInfo> info(Window w) const;
    // The window's pixels in the given client rectangle; nullopt if it cannot be read.
    std::optional<Image> grab(Window w, int x, int y, int width, int height) const;
    // What the window's close control sends: a WM_DELETE_WINDOW client message.
    void request_close(Window w) const;
    // A request about a window to the window manager, as a pager sends it
    // (_NET_WM_STATE, _NET_CLOSE_WINDOW, ...), with up to three values.
    void ask_wm(Window w, const std::string& message, std::array<long, 3> data) const;
    Atom atom(const std::string& name) const { return XInternAtom(dpy_, name.c_str(), False); }
    void focus(Window w) const;
    // Puts the pointer at a root-window point directly. Used to park it: on a
    // server with no window mapped yet, xdotool's moves are silently lost.
    void warp(int x, int y) const;
    std::pair<int, int> pointer() const;
    // True once a window manager has announced itself on the root window.
    bool managed() const;
    // Presses and releases one key `count` times through XTEST, as fast as the
    // server takes them.
    void key_flood(const std::string& keysym, int count) const;
    // Moves the pointer `count` times through XTEST, back and forth between
    // two root-window points, as fast as the server takes the moves.
    void pointer_flood(std::pair<int, int> a, std::pair<int, int> b, int count) const;
    // Replaces the X resources on the root window (what xrdb -load does) by `text`.
    void set_resources(const std::string& text) const;
    // Sets the screensaver's idle timeout (xset s SECONDS 0); whether it is on now.
    void set_screensaver(int seconds) const;
    bool screensaver_on() const;

private:
    Display* dpy_ = nullptr;
};

// The eighteen embedded frames, decoded as the program decodes them, and the
// nearest of them to a picture.
class FrameBook {
public:
    static constexpr int kSlots = 18;
    static constexpr int kWidth = 512;  // at scale 1
    static constexpr int kHeight = 384;
    // The 512x384 set, or at scale 2 the 1024x768 one.
    explicit FrameBook(int scale = 1);
    int width() const { return width_; }
    int height() const { return height_; }
    static constexpr int kNoMatch = -1;    // no frame is near (the window still blank, say)
    static constexpr int kNoPicture = -2;  // the window could not be read (gone, unmapped)
    struct Match {
        int slot = kNoMatch;
        double distance = 0;
    };
    // Nearest by mean absolute difference over a grid of pixels: quick enough
    // to run between two frames at the fastest pace.
    Match identify(const Image& img) const;
    // Mean absolute difference over every pixel and channel.
    double distance(const Image& img, int slot) const;
    // Frame `slot` as the screen should show it.
    Image image(int slot) const;
    // Largest grid distance that still counts as the frame itself.
    static constexpr double kMatchLimit = 6.0;

private:
    int width_, height_;
    std::vector<std::vector<std::uint8_t>> rgb_;  // per slot
};

// One frame as seen on screen, from its first to its last sample.
struct Shown {
    int slot;
    Seconds first, last;  // since the recording started
    int samples;
};

struct Recording {
    Clock::time_point start;
    std::vector<Shown> shown;
    std::vector<int> slots() const;
    // Frames moved forward in all, counting each change as the shorter way
    // round the cycle (a run seen with missed frames still counts them).
    int forward_steps() const;
    int backward_steps() const;
    std::string describe() const;
};

// Step from a to b the short way round the 18-frame cycle: -8..9.
int cycle_step(int from, int to);
int wrap(int slot);

// What the program meets on the private Xvfb: nothing else, an X window
// manager, or a Wayland compositor (weston with its X11 back end: its headless
// one has no input seat).
enum class Desktop { Bare, Openbox, Weston };
// The desktop a whole run asks for: SHORTSTROKE_E2E_DESKTOP=bare|openbox|weston.
Desktop desktop_from_env();
const char* name_of(Desktop d);

// The phases of the program that each way of ending it is tried in. Loading
// is held at frame 0 (SHORTSTROKE_TEST_HOLD_LOADING) until the program is
// ended, so that an end request meets it for certain.
enum class Phase { Loading, Running, Stopped, RunningBackward, DriveMode, FullPace };
// The ways the user ends the program.
enum class Ending { Escape, DoubleClick, CloseControl, Sigterm, Sigint };
const char* name_of(Phase p);
const char* name_of(Ending e);
inline void PrintTo(Phase p, std::ostream* os) { *os << name_of(p); }
inline void PrintTo(Ending e, std::ostream* os) { *os << name_of(e); }

// The program on a private Xvfb.
class App {
public:
    // The window's caption, which finds it.
    static const std::string kCaption;
    static constexpr int kAreaX = control::kAreaX, kAreaY = control::kAreaY;  // display area's client origin

    explicit App(Desktop desktop = desktop_from_env(), const Screen& screen = screen_from_env());
    ~App();

    // Parks the pointer off where the window will open, starts the program and
    // waits for its window. Extra environment changes go to the program only.
    void launch(const std::map<std::string, std::optional<std::string>>& env = {});
    // Waits until frame 0 has appeared and the animation has moved on to
    // frame 1: loading is over and the loop runs.
    void wait_running();
    // Launches the program (again, on the same server, if it ran before) and
    // brings it into the phase.
    void start_in(Phase phase);
    // A click on the picture, then a movement, which steps and stops the run;
    // returns once the screen has rested, past the double-click time.
    void enter_drive_mode();
    // Asks the program to end, as the user does; returns once the request is
    // with the X server (or the signal sent).
    void end_by(Ending ending);
    // Waits for the program to end: empty if it ended with status 0 and
    // nothing on stderr, else how it went.
    std::string clean_end(Seconds timeout);
    // Waits for the program to fail: empty if it ended with status 1 and one
    // line on stderr (noted, and kept in `line`), else how it went.
    std::string failed_end(Seconds timeout, std::string* line = nullptr);

    Desktop desktop() const { return desktop_; }
    Xvfb& xvfb() { return xvfb_; }
    // Under weston: its runtime folder, which holds its socket "shortstroke-e2e".
    const std::string& desktop_dir() const { return shell_dir_; }
    // The strip `logical_height` pixels high right above the client area, as
    // wide as it (under weston, where a title bar of the program's own lies).
    std::optional<Image> grab_above_client(int logical_height) const;
    XConnection& x() { return *x_; }
    Child& child() { return *child_; }
    // The program's X window; under weston, weston's output window, which
    // shows the program's among others.
    Window window() const { return window_; }
    // Under weston: the caption from the protocol log, the position of the
    // client area (found by its border) and the program's fixed size.
    // In device pixels, as everything read off the screen.
    const WindowInfo& info() const { return info_; }
    // The scale the program's window came up at, 1 or 2 (from its size; under
    // weston the output's scale).
    int scale() const { return scale_; }
    // The program's stderr, without the Wayland protocol log.
    std::string stderr_text() const;
    // Asks the window to close, as its close control does: WM_DELETE_WINDOW
    // on X, a click on the title bar's close button under weston.
    void close() const;
    static const FrameBook& frames(int scale = 1);

    // The frame on screen now.
    FrameBook::Match frame() const;
    std::optional<Image> grab_client() const;
    // The display area, where the frame is.
    std::optional<Image> grab_area() const;
    // How many pixels of the client area lie around the frame and are off the
    // sunken edge (tests/common/sunken_edge.h), at the window's scale; -1 if
    // it cannot be read.
    int edge_differences() const;
    // Samples the screen until `duration` passes or `stop` returns true on the
    // recording so far. With SHORTSTROKE_E2E_DUMP set, the first few samples
    // that match no frame are written to /tmp/e2e-dump-N.ppm for a look.
    Recording record(Seconds duration, const std::function<bool(const Recording&)>& stop = {}) const;
    // record() for a program paused with SIGSTOP: it is resumed right after the
    // first sample, so the recording starts from the frame it was paused on.
    Recording record_resumed(Seconds duration, const std::function<bool(const Recording&)>& stop = {});
    // The slot once the screen has shown it unchanged for `quiet`; nullopt if
    // it does not settle within `timeout`.
    std::optional<int> settle(Seconds quiet, Seconds timeout) const;
    // Waits for a given slot; the recording up to it.
    Recording wait_for(int slot, Seconds timeout) const;

    // xdotool with the display set; arguments as on its command line.
    void xdo(const std::vector<std::string>& args) const;
    // Typed keys go where the focus is (the window's, since launch), through
    // the XTEST extension as from a real keyboard. Several keysyms are typed in order.
    void key(const std::string& keysyms) const;
    // xdotool without waiting, so that a recording can start before the input lands.
    std::unique_ptr<Child> xdo_async(const std::vector<std::string>& args) const;
    std::unique_ptr<Child> key_async(const std::string& keysyms) const;
    // Stops the animation with a step key and returns the frame it rests on.
    int stop() const;
    // Moves the pointer to a display-area point (frame pixel coordinates in
    // logical pixels, whatever the scale; may lie outside it).
    void move(int x, int y) const;
    std::unique_ptr<Child> move_async(int x, int y) const;
    void click() const;
    // Empty while the program runs, else how it ended: for failure messages.
    std::string ended();
    // Waits for the program to end; its status or nullopt on timeout.
    std::optional<int> wait_exit(Seconds timeout) { return child_->wait_exit(timeout); }
    // Takes the X server away under the running program with `sig`, after
    // closing the harness's own connection, which would otherwise end the test;
    // after it only the program's process can be asked about.
    void kill_server(int sig);
    // Ends the desktop's own process (openbox, weston) with `sig` under the running program.
    void kill_desktop(int sig);

private:
    void start_openbox();
    void start_weston();
    // Under weston, before the program starts: its pointer put away, where
    // it cannot be drawn over the program's window, which weston places at
    // random; the X pointer outside weston's window.
    void park_weston_pointer() const;
    // Under weston: where the program's client area lies in weston's window,
    // once its border shows.
    std::optional<std::pair<int, int>> find_client() const;
    // The pointer's place on the screen for a display-area point.
    std::pair<int, int> on_screen(int x, int y) const;

    Desktop desktop_;
    Xvfb xvfb_;
    std::optional<XConnection> x_;
    std::string shell_dir_;  // the desktop's configuration; weston's runtime folder
    std::optional<Child> shell_;
    std::optional<Child> child_;
    // SDL may replace the window it opened by one of another visual (for
    // OpenGL, say): a window that cannot be read any more is looked up again.
    mutable Window window_ = 0;
    mutable WindowInfo info_;
    int area_x_ = kAreaX, area_y_ = kAreaY;  // the display area in window_
    int scale_ = 1;
};

// Prints a line into the test's output (measurements, what the screen showed).
void note(const std::string& line);

}  // namespace e2e
