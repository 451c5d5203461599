#pragma once
// Text as Windows' own functions take it.

#include <string>
#include <string_view>

namespace app {

// UTF-8 to UTF-16; malformed bytes become U+FFFD.
std::wstring to_utf16(std::string_view utf8);

// What Windows says of its last error on this thread, in one line.
std::string last_error();

}  // namespace app
