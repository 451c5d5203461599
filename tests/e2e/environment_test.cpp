// The program and its environment, watched by a library preloaded into the
// real program (environment_watch.c), which notes threads, changes of the
// environment and the variables the program's own code reads. The program
// changes nothing (glibc's setenv() may move the environment while another
// thread reads it), and reads only what its manual lists.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "harness.h"

namespace e2e {
namespace {

// The variables the manual's ENVIRONMENT section names in its entries.
std::set<std::string> documented_variables() {
    std::ifstream page{SHORTSTROKE_MAN_PAGE};
    std::set<std::string> names;
    bool section = false, entry = false;
    const std::regex name{"[A-Z][A-Z0-9_]+"};
    for (std::string line; std::getline(page, line);) {
        if (line.rfind(".SH", 0) == 0) section = line == ".SH ENVIRONMENT";
        if (!section) continue;
        if (entry)
            for (std::sregex_iterator m{line.begin(), line.end(), name}, end; m != end; ++m) names.insert(m->str());
        entry = line == ".TP";
    }
    return names;
}

TEST(Environment, ChangedNeverAndReadOnlyWhereTheManualSays) {
    const std::set<std::string> documented = documented_variables();
    ASSERT_TRUE(documented.count("DISPLAY") && documented.count("SHORTSTROKE_SCALE")) << "the manual was not read";
    const std::string log =
        (std::filesystem::temp_directory_path() / ("shortstroke-env-" + std::to_string(getpid()) + ".log")).string();
    std::filesystem::remove(log);
    App app;
    app.launch({{"LD_PRELOAD", SHORTSTROKE_ENV_WATCH}, {"SHORTSTROKE_ENV_LOG", log}});
    app.wait_running();
    // Every path the window takes: full pace, a click, drive mode, a key.
    app.move(100, 100);
    app.click();
    app.move(100, 120);
    app.key("plus");
    app.key("Escape");
    EXPECT_EQ(app.clean_end(Seconds{5}), "");

    std::vector<std::string> events;
    std::ifstream in{log};
    for (std::string line; std::getline(in, line);) events.push_back(line);
    std::filesystem::remove(log);
    std::set<std::string> read;
    std::string changes;
    for (const std::string& e : events) {
        if (e.rfind("getenv ", 0) == 0) {
            read.insert(e.substr(7));
        } else if (e != "thread") {
            changes += " [" + e + "]";
        }
    }
    ASSERT_TRUE(std::find(events.begin(), events.end(), "thread") != events.end())
        << "no thread seen: was the watch preloaded?";
    EXPECT_EQ(changes, "") << "the program changed its environment";
    std::string all, undocumented;
    for (const std::string& name : read) {
        all += " " + name;
        if (!documented.count(name)) undocumented += " " + name;
    }
    note("variables the program read:" + all);
    EXPECT_EQ(undocumented, "") << "read, but not in the manual's ENVIRONMENT section";
    EXPECT_TRUE(read.count("DISPLAY") || read.count("WAYLAND_DISPLAY")) << "no display read: was the watch preloaded?";
}

}  // namespace
}  // namespace e2e
