// shortstroke: an animated two-piston mechanism, driven from the keyboard and the pointer.

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <cstdio>
#include <exception>

#include "app/main_form.h"

int main() {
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
