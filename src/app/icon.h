#pragma once
// The window icon: the desktop icon's pixels, built into the program.

namespace app::icon_data {

// Generated at build time from assets/icons (see src/CMakeLists.txt): 8-bit
// RGBA, rows packed, top row first.
extern const int width;
extern const int height;
extern const unsigned char rgba[];

}  // namespace app::icon_data
