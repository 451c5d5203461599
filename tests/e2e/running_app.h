#pragma once
// A test fixture with the program started on its own Xvfb and its animation
// under way at the start pace.

#include <gtest/gtest.h>

#include "harness.h"

namespace e2e {

class RunningApp : public ::testing::Test {
protected:
    void SetUp() override {
        app.launch();
        app.wait_running();
    }
    // A failure says how the program went: whether it ended, and what it printed.
    void TearDown() override {
        if (!HasFailure()) return;
        if (const auto how = app.ended(); !how.empty()) {
            note(how);
        } else if (const auto err = app.stderr_text(); !err.empty()) {
            note("the program's stderr so far:\n" + err);
        }
    }
    App app;
};

}  // namespace e2e
