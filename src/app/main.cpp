// shortstroke: an animated two-piston mechanism, driven from the keyboard and the pointer.

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "app/win32/win32.h"
#endif

#include <cstdio>
#include <exception>
#include <string>

#include "app/command_line.h"
#include "app/environment.h"
#include "app/program.h"
#include "app/startup_trace.h"

namespace {

#ifdef _WIN32
bool sent_somewhere(DWORD stream) {
    const HANDLE h = GetStdHandle(stream);
    return h != nullptr && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN;
}
#endif

// Shows what the program has to say on standard output and standard error.
void show(const std::string& out, const std::string& err) {
#ifdef _WIN32
    // A GUI program starts without a console: the text goes where its output
    // was sent, else to the console it was started from, else into a message box.
    if (!sent_somewhere(STD_OUTPUT_HANDLE) && !sent_somewhere(STD_ERROR_HANDLE)) {
        if (!AttachConsole(ATTACH_PARENT_PROCESS)) {
            app::show_message_box(out + err, !err.empty());
            return;
        }
        std::freopen("CONOUT$", "w", stdout);
        std::freopen("CONOUT$", "w", stderr);
    }
#endif
    std::fputs(out.c_str(), stdout);
    std::fputs(err.c_str(), stderr);
}

}  // namespace

int main(int argc, char* argv[]) {
    app::mark_startup("main");
    const app::CommandLine cl = app::parse_command_line({argv + (argc > 0 ? 1 : 0), argv + argc});
    if (!cl.run) {
        show(cl.out, cl.err);
        return cl.status;
    }
    try {
        const app::WindowSystem window_system = app::choose_window_system();
        app::FrameSource frames;
        app::Program program{window_system, &frames};
        program.run();
        return 0;
    } catch (const std::exception& e) {
        show("", std::string{"shortstroke: "} + e.what() + "\n");
        return 1;
    }
}
