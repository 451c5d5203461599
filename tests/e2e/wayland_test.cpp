// The program's own Wayland window (weston only; skipped on the other
// desktops): chosen wherever the session is a Wayland one, without any
// graphics library, and X11 when asked for. (The cases of the other
// files run on weston as well: label e2e-wayland.)

#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <string>
#include <thread>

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

}  // namespace
}  // namespace e2e
