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
    // A failure with the program gone says how it went.
    void TearDown() override {
        if (HasFailure())
            if (const auto how = app.ended(); !how.empty()) note(how);
    }
    App app;
};

}  // namespace e2e
