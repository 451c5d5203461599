/*
 * Maps the command to a run direction and pairs it with drive mode. Running takes its direction
 * from backward_run; stopped and step commands report Stopped.
 */
#include "control/status.h"

namespace control {

Status status(const anim::AnimState& s) {
    using anim::Command;
    Run run = Run::Stopped;
    switch (s.command) {
    case Command::RunForward:
        run = Run::Forward;
        break;
    case Command::RunBackward:
        run = Run::Backward;
        break;
    // The start-up run carries neither flag and goes forward.
    case Command::Running:
        run = s.backward_run ? Run::Backward : Run::Forward;
        break;
    case Command::Stopped:
    case Command::StepForward:
    case Command::StepBackward:
        break;
    }
    return {run, s.drive_mode};
}

}  // namespace control
