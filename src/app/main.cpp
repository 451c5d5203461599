// shortstroke: an animated two-piston mechanism, driven from the keyboard and the pointer.

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <cstdio>
#include <exception>

#include "app/command_line.h"
#include "app/main_form.h"

int main(int argc, char* argv[]) {
    const app::CommandLine cl = app::parse_command_line({argv + (argc > 0 ? 1 : 0), argv + argc});
    if (!cl.run) {
        std::fputs(cl.out.c_str(), stdout);
        std::fputs(cl.err.c_str(), stderr);
        return cl.status;
    }
    SDL_SetMainReady();
    try {
        app::SdlVideo video;
        app::MainForm form;
        form.activate();
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "shortstroke: %s\n", e.what());
        return 1;
    }
}
