#pragma once
// End-to-end harness: a private Xvfb, the program started on it, its window
// found by caption, the frame on screen read back and named by slot, and real
// X input sent with xdotool.

#include <X11/Xlib.h>
#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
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
// What the program is started through, if anything: SHORTSTROKE_LAUNCHER from
// the environment (the Windows build's Wine wrapper), else empty.
std::string launcher_path();

// A child process whose stdout and stderr go to files. Killed and reaped on
// destruction if still running.
class Child {
public:
    // `env` changes the inherited environment: a value sets, nullopt removes.
    Child(const std::vector<std::string>& argv,
          const std::map<std::string, std::optional<std::string>>& env = {});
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

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
    Clock::time_point started_;
    std::string out_path_;
    std::string err_path_;
};

// An Xvfb server of our own on the first free display number (Xvfb picks it
// and reports it once it accepts clients).
class Xvfb {
public:
    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 1024;
    Xvfb();
    const std::string& display() const { return display_; }
    Child& server() { return *server_; }

private:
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
    // A top-level window whose WM_NAME or _NET_WM_NAME is exactly `caption`.
    std::optional<Window> find_window(const std::string& caption) const;
    std::optional<WindowInfo> info(Window w) const;
    // The window's pixels in the given client rectangle; nullopt if it cannot be read.
    std::optional<Image> grab(Window w, int x, int y, int width, int height) const;
    // What the window's close control sends: a WM_DELETE_WINDOW client message.
    void request_close(Window w) const;
    void focus(Window w) const;
    // Puts the pointer at a root-window point directly. Used to park it: on a
    // server with no window mapped yet, xdotool's moves are silently lost.
    void warp(int x, int y) const;
    std::pair<int, int> pointer() const;

private:
    Display* dpy_ = nullptr;
};

// The eighteen embedded frames, decoded as the program decodes them, and the
// nearest of them to a picture.
class FrameBook {
public:
    static constexpr int kSlots = 18;
    static constexpr int kWidth = 512;
    static constexpr int kHeight = 384;
    FrameBook();
    static constexpr int kNoMatch = -1;   // no frame is near (the window still blank, say)
    static constexpr int kNoPicture = -2; // the window could not be read (gone, unmapped)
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

// The program on a private Xvfb.
class App {
public:
    // The window's caption, which finds it.
    static const std::string kCaption;
    static constexpr int kAreaX = 2, kAreaY = 2;  // display area's client origin

    App();
    ~App();

    // Parks the pointer off where the window will open, starts the program and
    // waits for its window. Extra environment changes go to the program only.
    void launch(const std::map<std::string, std::optional<std::string>>& env = {});
    // Waits until frame 0 has appeared and the animation has moved on to
    // frame 1: loading is over and the loop runs.
    void wait_running();

    Xvfb& xvfb() { return xvfb_; }
    XConnection& x() { return *x_; }
    Child& child() { return *child_; }
    Window window() const { return window_; }
    const WindowInfo& info() const { return info_; }
    static const FrameBook& frames();

    // The frame on screen now.
    FrameBook::Match frame() const;
    std::optional<Image> grab_client() const;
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
    // Moves the pointer to a display-area point (frame pixel coordinates, may lie outside it).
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

private:
    Xvfb xvfb_;
    std::optional<XConnection> x_;
    std::optional<Child> child_;
    Window window_ = 0;
    WindowInfo info_;
};

// Prints a line into the test's output (measurements, what the screen showed).
void note(const std::string& line);

}  // namespace e2e
