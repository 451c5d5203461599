/*
 * Bridges UTF-8 text to the UTF-16 that Windows' wide functions take, and puts the calling
 * thread's last error into one line of text.
 */
#include "app/win32/text.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace app {

std::wstring to_utf16(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int size = static_cast<int>(utf8.size());
    // A first call with no buffer returns the length in UTF-16 units, and the second fills a
    // string of exactly that length.
    std::wstring out(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, out.data(), static_cast<int>(out.size()));
    return out;
}

std::string last_error() {
    const DWORD code = GetLastError();
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        0, reinterpret_cast<char*>(&text), 0, nullptr);
    // With no system text for the code, the line names its number instead.
    std::string line = length > 0 ? std::string{text, length} : "error " + std::to_string(code);
    LocalFree(text);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ' || line.back() == '.'))
        line.pop_back();
    return line;
}

}  // namespace app
