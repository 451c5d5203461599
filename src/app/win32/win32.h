#pragma once
// The window as a Win32 program of its own (window.h), and the one message
// box the program shows where its text has nowhere else to go.

#include <memory>
#include <string>

#include "anim/state.h"
#include "app/window.h"

namespace app {

// Opens the window on the desktop; throws std::runtime_error naming what failed.
std::unique_ptr<Window> open_win32_window(anim::AnimState& state);

// Shows `text` (UTF-8) in a message box titled with the program's name, as
// an error or as information, and returns once the user has closed it.
void show_message_box(const std::string& text, bool error);

}  // namespace app
