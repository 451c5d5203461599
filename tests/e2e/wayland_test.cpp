// The program's own Wayland window (weston only; skipped on the other
// desktops): chosen wherever the session is a Wayland one, without any
// graphics library, and X11 when asked for. (The cases of the other
// files run on weston as well: label e2e-wayland.)

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/wayland/title_bar_image.h"
#include "harness.h"

namespace e2e {
namespace {

class Wayland : public testing::Test {
protected:
    void SetUp() override {
        if (app.desktop() != Desktop::Weston) GTEST_SKIP() << "weston's case (label e2e-wayland)";
    }
    App app;
};

// The shared objects the running program has mapped, one path a line.
std::string mapped_objects(pid_t pid) {
    std::ifstream maps{"/proc/" + std::to_string(pid) + "/maps"};
    std::string out;
    for (std::string line; std::getline(maps, line);)
        if (const auto at = line.find('/'); at != std::string::npos) out += line.substr(at) + "\n";
    return out;
}

TEST_F(Wayland, NativeWhereBothDisplaysAreOfferedInAWaylandSession) {
    app.launch({{"DISPLAY", app.xvfb().display()}, {"XDG_SESSION_TYPE", "wayland"}});
    app.wait_running();
    // A toplevel of its own on weston (the protocol log), no window on the X server.
    EXPECT_NE(app.child().stderr_text().find("get_toplevel(new id xdg_toplevel@"), std::string::npos);
    EXPECT_FALSE(app.x().find_window(App::kCaption));
    app.key("Escape");
    EXPECT_EQ(app.clean_end(Seconds{5}), "");
}

// No EGL, OpenGL, Vulkan or Mesa driver: the frames go to the compositor as
// shared memory, drawn by no GPU and no software renderer.
TEST_F(Wayland, LoadsNoGraphicsLibrary) {
    app.launch();
    app.wait_running();
    // Full pace: every path of showing a frame taken.
    app.move(8, 8);
    app.move(0, 0);
    app.record(Seconds{0.5});
    ASSERT_EQ(app.ended(), "");
    const std::string objects = mapped_objects(app.child().pid());
    for (const char* name : {"libEGL", "libGL", "libGLES", "libgbm", "libvulkan", "_dri.so", "libgallium", "libglapi"})
        EXPECT_EQ(objects.find(name), std::string::npos) << name << " is loaded:\n" << objects;
    note("resident memory at full pace: " + std::to_string(app.child().memory_kb("VmRSS") / 1024) + " MB, peak " +
         std::to_string(app.child().memory_kb("VmHWM") / 1024) + " MB");
}

// At most two wake-ups a shown frame: what the compositor sends back for a
// commit (its frame callback, a buffer's release) is read at once, at the
// loop's deadline or at the callback, not each as it comes.
TEST_F(Wayland, WakeUpsAShownFrame) {
    // Without the protocol log, whose writes would be wake-ups of their own.
    app.launch({{"WAYLAND_DEBUG", std::nullopt}});
    app.wait_running();
    const struct {
        const char* pace;
        bool pointer_on_picture;  // full pace
        Seconds seconds;
        int min_steps;
        double most_a_frame;
    } cases[] = {{"the start pace", false, Seconds{3}, 10, 2.2}, {"full pace", true, Seconds{2}, 60, 2.2}};
    for (const auto& c : cases) {
        if (c.pointer_on_picture) {
            app.move(8, 8);
            app.move(0, 0);
            app.record(Seconds{0.3});
        }
        const long long woken_before = app.child().wake_ups();
        const int steps = app.record(c.seconds).forward_steps();
        const long long woken = app.child().wake_ups() - woken_before;
        ASSERT_GE(steps, c.min_steps) << c.pace << ": the animation is not at that pace";
        note(std::string{c.pace} + ": " + std::to_string(steps) + " frames shown, " + std::to_string(woken) +
             " wake-ups");
        EXPECT_LE(woken, c.most_a_frame * steps) << c.pace;
    }
}

// SDL_VIDEODRIVER=x11 still opens the X window, in a Wayland session too.
TEST_F(Wayland, X11WhenSdlVideodriverSaysSo) {
    Child program{{program_path()},
                  {{"SDL_VIDEODRIVER", "x11"},
                   {"DISPLAY", app.xvfb().display()},
                   {"WAYLAND_DISPLAY", "shortstroke-e2e"},
                   {"XDG_SESSION_TYPE", "wayland"},
                   {"SHORTSTROKE_SCALE", std::nullopt},
                   {"GDK_SCALE", std::nullopt}}};
    const auto until = Clock::now() + Seconds{20};
    while (!app.x().find_window(App::kCaption)) {
        ASSERT_TRUE(program.running()) << "it ended: " << program.stderr_text();
        ASSERT_LT(Clock::now(), until) << "no X window appeared";
        std::this_thread::sleep_for(Seconds{0.01});
    }
    program.signal(SIGTERM);
    const auto status = program.wait_exit(Seconds{5});
    ASSERT_TRUE(status) << "still running after SIGTERM";
    EXPECT_EQ(*status, 0) << program.stderr_text();
}

// The program on weston alone, not waiting for its window.
std::map<std::string, std::optional<std::string>> weston_env(const App& app) {
    return {{"DISPLAY", std::nullopt},          {"WAYLAND_DISPLAY", "shortstroke-e2e"},
            {"XDG_RUNTIME_DIR", app.desktop_dir()}, {"SHORTSTROKE_SCALE", std::nullopt},
            {"GDK_SCALE", std::nullopt},        {"SDL_VIDEODRIVER", std::nullopt}};
}

// Weston draws no title bars for its clients: the program draws its own, the
// caption as the build rendered it, crisp at the output's scale (1, and 2 in
// the dense run), in the active or the inactive look.
TEST_F(Wayland, TitleBarOfItsOwnShowsTheCaption) {
    app.launch();
    app.wait_running();
    const int k = app.scale();
    const auto bar = app.grab_above_client(app::kTitleBarHeight);
    ASSERT_TRUE(bar);
    double best = 1e9;
    for (const bool active : {true, false}) {
        const int pitch = app::kTitleBarWidth * k * 4;
        std::vector<std::uint8_t> want(static_cast<std::size_t>(pitch) * app::kTitleBarHeight * k);
        app::draw_title_bar(want.data(), pitch, k, active);
        long difference = 0;
        for (int y = 0; y < bar->height; ++y)
            for (int x = 0; x < bar->width; ++x) {
                const auto got = bar->at(x, y);
                const std::uint8_t* p = &want[static_cast<std::size_t>(y) * pitch + x * 4];
                for (int c = 0; c < 3; ++c) difference += std::abs(got[c] - p[2 - c]);
            }
        best = std::min(best, static_cast<double>(difference) / (bar->width * bar->height * 3));
    }
    EXPECT_LT(best, 0.5) << "the bar above the client area is not the program's own at scale " << k;
}

// A press on the bar's caption asks the compositor to move the window; its
// right button asks for the window menu.
TEST_F(Wayland, PressOnTheTitleBarMovesTheWindow) {
    app.launch();
    app.wait_running();
    app.move(100, -App::kAreaY - 12);
    app.xdo({"mousedown", "1"});
    app.xdo({"mouseup", "1"});
    app.xdo({"click", "3"});
    const auto until = Clock::now() + Seconds{5};
    while (app.child().stderr_text().find(".move(") == std::string::npos ||
           app.child().stderr_text().find(".show_window_menu(") == std::string::npos) {
        ASSERT_LT(Clock::now(), until) << "no move and window menu asked for";
        std::this_thread::sleep_for(Seconds{0.02});
    }
    EXPECT_EQ(app.ended(), "");
}

// SIGTERM at any moment of start-up: before the handler exists the signal's
// own status, after it a clean end; never a crash.
TEST_F(Wayland, SigtermDuringStartUpNeverCrashes) {
    for (int i = 0; i < 24; ++i) {
        Child program{{program_path()}, weston_env(app)};
        std::this_thread::sleep_for(Seconds{0.002 * i});
        program.signal(SIGTERM);
        const auto status = program.wait_exit(Seconds{5});
        ASSERT_TRUE(status) << "still running 5 s after SIGTERM, " << 2 * i << " ms after the start";
        EXPECT_TRUE(*status == 0 || *status == 128 + SIGTERM)
            << "status " << *status << " for SIGTERM " << 2 * i << " ms after the start: " << program.stderr_text();
    }
}

// A compositor that takes the connection and never answers: the program
// waits for it, but a signal ends it at once.
TEST_F(Wayland, SilentCompositorEndsOnSigterm) {
    const std::string path = app.desktop_dir() + "/silent";
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    auto env = weston_env(app);
    env["WAYLAND_DISPLAY"] = "silent";
    for (const int sig : {SIGTERM, SIGINT}) {
        Child program{{program_path()}, env};
        std::this_thread::sleep_for(Seconds{0.3});
        ASSERT_TRUE(program.running()) << program.stderr_text();
        const auto sent = Clock::now();
        program.signal(sig);
        const auto status = program.wait_exit(Seconds{5});
        ASSERT_TRUE(status) << "still waiting for the compositor after signal " << sig;
        EXPECT_EQ(*status, 0) << program.stderr_text();
        EXPECT_LT(Seconds{Clock::now() - sent}.count(), 1.0);
    }
    close(listener);
}

// Shared memory that cannot be had (a file-size limit the memfd meets): one
// line that says so, and status 1. The limit lets the title bar's few
// hundred kB through (weston draws none: the window's own asks first).
TEST_F(Wayland, NoSharedMemoryIsOneLineAndStatusOne) {
    Child program{{"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 1024; exec \"$0\"", program_path()}, weston_env(app)};
    const auto status = program.wait_exit(Seconds{10});
    ASSERT_TRUE(status);
    const std::string err = without_protocol_log(program.stderr_text());
    EXPECT_EQ(*status, 1) << err;
    EXPECT_NE(err.find("shared memory for the frames"), std::string::npos) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
}

}  // namespace
}  // namespace e2e
