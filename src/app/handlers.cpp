#include "app/handlers.h"

#include <cstdint>

namespace app {
namespace {

constexpr int kEsc = 27;
constexpr std::int32_t kDrivePace = 10'000;
constexpr float kPointerPaceFactor = 30.0f;

// The binding table: character to command.
struct Binding {
    char character;
    int command;
};
constexpr Binding kBindings[] = {
    {'-', -1},                          // run backward
    {'+', 3},  {',', 3},                // run forward
    {'/', -2},                          // step backward, or stop a flagged run
    {'*', 2},  {' ', 2},  {'.', 2},     // step forward, or stop a flagged run
};

}  // namespace

Units to_units(int x, int y) {
    return {static_cast<float>(x) * 14.882798f / 512.0f, static_cast<float>(y) / 25.6f};
}

Outcome key_press(anim::AnimState& s, int code) {
    if (code == kEsc) return Outcome::End;
    for (const Binding& b : kBindings) {
        if (code == static_cast<unsigned char>(b.character)) {
            s.n = b.command;
            break;
        }
    }
    return Outcome::Continue;
}

void mouse_move(anim::AnimState& s, Units at) {
    if (s.nm == 0) {
        s.k = at.X * kPointerPaceFactor * at.Y;
        return;
    }
    s.k = kDrivePace;
    s.n = at.Y >= s.yyy ? 2 : -2;
    s.yyy = at.Y;
}

void click(anim::AnimState& s) {
    if (s.nm == 0) {
        s.n1 = s.n;
        s.mm1 = s.mm;
        s.m1 = s.m;
    }
    s.nm = (s.nm + 1) % 2;
    if (s.nm == 0) {
        s.n = s.n1;
        s.mm = s.mm1;
        s.m = s.m1;
    }
}

}  // namespace app
