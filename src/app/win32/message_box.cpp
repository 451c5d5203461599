/*
 * Shows text in a box with the program's name as caption, flagged as an error or as information.
 */
#include <windows.h>

#include "app/win32/text.h"
#include "app/win32/win32.h"

namespace app {

void show_message_box(const std::string& text, bool error) {
    // With no owner window, MB_SETFOREGROUND brings the box to the front; the call returns once it
    // is dismissed.
    MessageBoxW(nullptr, to_utf16(text).c_str(), L"shortstroke",
                MB_OK | MB_SETFOREGROUND | (error ? MB_ICONERROR : MB_ICONINFORMATION));
}

}  // namespace app
