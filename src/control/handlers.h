#pragma once
// The display area's input handlers. They act only by writing the animation
// state; the loop picks the change up at its next iteration.

#include <cstdint>
#include <optional>
#include <span>

#include "anim/state.h"

namespace control {

enum class Outcome { Continue, End };

// Pointer position in the display area's own scale: 14.882798 units across
// its 512-pixel width and 25.6 pixels to a unit downward.
struct Units {
    float X;
    float Y;
};
Units to_units(int x, int y);

// The binding table: which typed character gives which command.
struct Binding {
    char character;
    anim::Command command;
};
std::span<const Binding> bindings();

// The command a typed character (after shift and keypad translation) gives, if any.
std::optional<anim::Command> command_for(int code);

inline constexpr int kEscape = 27;

// Drive mode's pace: held for less than a display refresh, so each step shows at the next one.
inline constexpr std::int32_t kDrivePace = 10'000;

// A typed character, after shift and keypad translation (ESC is 27).
Outcome key_press(anim::AnimState& s, int code);

// A pointer movement: sets the pace in free mode, a one-frame step in drive mode.
void mouse_move(anim::AnimState& s, Units at);

// A click toggles pointer-drive mode, saving the run state on the way in and
// restoring it on the way out.
void click(anim::AnimState& s);

}  // namespace control
