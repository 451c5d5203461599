#pragma once
// A finger on the display turns the mechanism by distance: one step for each
// eighteenth of the picture's shown width along the drag's main axis, right or
// down forward, left or up backward, so that a swipe across the whole picture
// is one turn. The steps are the keys' step commands, so the stepping rules
// stay theirs: the first stops a run in progress. A touch that stays put is a
// click, drive mode on or off, as the mouse's.

#include <optional>

#include "anim/state.h"
#include "control/area_input.h"

namespace control {

class TouchDrag {
public:
    TouchDrag(anim::AnimState& state, AreaInput& input) : state_{state}, input_{input} {}

    // Positions are in the page's units (CSS pixels) from the display's
    // top-left corner; `shown_width` is the whole display's width in them.
    void down(double x, double y, double shown_width);
    void move(double x, double y);
    // The finger lifted, or (`cancelled`) the touch taken over by the browser.
    void up(bool cancelled);

    // Hands over the next step the drag owes once the one before has been
    // carried out: one command waits for each iteration, so a fast swipe
    // loses none. Called with each input and each display refresh. While
    // steps are owed the pace is drive mode's, a frame every refresh; the
    // pace before comes back once the finger is up and every step is shown.
    void feed();

private:
    anim::AnimState& state_;
    AreaInput& input_;
    bool active_ = false;
    bool moved_ = false;  // beyond a tap's slack
    double x0_ = 0, y0_ = 0;
    double step_ = 1;   // an eighteenth of the picture's shown width
    double scale_ = 1;  // display pixels per page unit
    int counted_ = 0;   // steps the current drag has counted
    int owed_ = 0;      // steps counted and not yet handed over
    std::optional<anim::Pace> saved_pace_;
};

}  // namespace control
