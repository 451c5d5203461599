// The program changes its environment only before its first thread starts:
// glibc's setenv() may move the environment while another thread reads it
// (the thread that decodes frame 0 reads it as TurboJPEG starts). A library
// preloaded into the real program (environment_watch.c) notes threads and
// changes of the environment in the order they come.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "harness.h"

namespace e2e {
namespace {

TEST(Environment, SettledBeforeTheFirstThreadStarts) {
    const std::string log =
        (std::filesystem::temp_directory_path() / ("shortstroke-env-" + std::to_string(getpid()) + ".log")).string();
    std::filesystem::remove(log);
    App app;
    app.launch({{"LD_PRELOAD", SHORTSTROKE_ENV_WATCH}, {"SHORTSTROKE_ENV_LOG", log}});
    app.wait_running();
    app.key("Escape");
    EXPECT_EQ(app.clean_end(Seconds{5}), "");

    std::vector<std::string> events;
    std::ifstream in{log};
    for (std::string line; std::getline(in, line);) events.push_back(line);
    std::filesystem::remove(log);
    std::string all;
    for (const std::string& e : events) all += " [" + e + "]";
    note("threads and changes of the environment, in order:" + all);
    const auto first_thread = std::find(events.begin(), events.end(), "thread");
    ASSERT_TRUE(first_thread != events.end()) << "no thread seen: was the watch preloaded?";
    // The watch sees the program's own settings: the C locale, always.
    EXPECT_TRUE(std::find(events.begin(), first_thread, "setenv LC_ALL") != first_thread)
        << "LC_ALL not set before the first thread:" << all;
    std::string late;
    for (auto e = first_thread; e != events.end(); ++e)
        if (*e != "thread") late += " [" + *e + "]";
    EXPECT_EQ(late, "") << "changes of the environment after the first thread started";
}

}  // namespace
}  // namespace e2e
