/*
 * Turns input into writes on the animation state. key_press ends on ESC and otherwise looks the
 * character up through command_for. mouse_move sets the pace from the pointer's place, or a step
 * in drive mode. click toggles drive mode.
 */
#include "control/handlers.h"

#include <cstdint>

namespace control {
namespace {

using anim::Command;

constexpr float kPointerPaceFactor = 30.0f;

// One row per command.
// clang-format off
constexpr Binding kBindings[] = {
    {'-', Command::RunBackward},
    {'+', Command::RunForward},  {',', Command::RunForward},
    {'/', Command::StepBackward},
    {'*', Command::StepForward}, {' ', Command::StepForward}, {'.', Command::StepForward},
};
// clang-format on

}  // namespace

Units to_units(int x, int y) { return {static_cast<float>(x) * 14.882798f / 512.0f, static_cast<float>(y) / 25.6f}; }

std::span<const Binding> bindings() { return kBindings; }

std::optional<Command> command_for(int code) {
    for (const Binding& b : kBindings)
        if (code == static_cast<unsigned char>(b.character)) return b.command;
    return std::nullopt;
}

Outcome key_press(anim::AnimState& s, int code) {
    if (code == kEscape) return Outcome::End;
    if (const auto command = command_for(code)) s.command = *command;
    return Outcome::Continue;
}

void mouse_move(anim::AnimState& s, Units at) {
    if (!s.drive_mode) {
        // Pace is X times the factor times Y; at pixel (256, 256), X ≈ 7.44 and Y = 10, so the
        // pace is about 2232.
        s.pace = at.X * kPointerPaceFactor * at.Y;
        return;
    }
    s.pace = kDrivePace;
    // Moving down or staying level steps forward; moving up steps backward.
    s.command = at.Y >= s.last_drive_y ? Command::StepForward : Command::StepBackward;
    s.last_drive_y = at.Y;
}

void click(anim::AnimState& s) {
    // The run state is saved only on entering drive mode, so leaving restores the run from before
    // it and drops the steps drive mode set.
    if (!s.drive_mode) s.saved = {s.command, s.forward_run, s.backward_run};
    s.drive_mode = !s.drive_mode;
    if (!s.drive_mode) {
        s.command = s.saved.command;
        s.forward_run = s.saved.forward_run;
        s.backward_run = s.saved.backward_run;
    }
}

}  // namespace control
