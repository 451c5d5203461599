// The built program's command line: what each argument list prints, where,
// and with which status. Run with no display in reach: had the program gone
// on to open its window, it would end with status 1 and the display message
// instead (the first row shows it does).

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "harness.h"

namespace {

enum class Prints { Nothing, Help, Version, StartFailure };

struct Ended {
    std::string out;
    std::string err;
    int status;
};

Ended run(const std::vector<std::string>& args) {
    std::vector<std::string> argv{e2e::program_path()};
    argv.insert(argv.end(), args.begin(), args.end());
    e2e::Child child{argv,
                     {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"SDL_VIDEODRIVER", std::nullopt}}};
    const auto status = child.wait_exit(e2e::Seconds{20});
    if (!status) throw std::runtime_error{"still running after 20 s"};
    return {child.stdout_text(), child.stderr_text(), *status};
}

std::string bad(const std::string& arg) {
    return "shortstroke: unknown argument '" + arg + "' (see shortstroke --help)\n";
}

TEST(CommandLine, ArgumentsToOutputAndStatus) {
    const Ended help = run({"--help"});
    // The usage line first, and lines that fit a terminal.
    ASSERT_EQ(help.out.rfind("Usage: shortstroke [-h | --help | --version]\n", 0), 0u) << help.out;
    EXPECT_EQ(help.out.back(), '\n');
    std::istringstream lines{help.out};
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;

    const struct {
        std::vector<std::string> args;
        int status;
        Prints out;
        std::string err;  // exact, except for StartFailure
    } cases[] = {
        {{}, 1, Prints::StartFailure, ""},  // no argument: on to the window, which has no display here
        {{"--help"}, 0, Prints::Help, ""},
        {{"-h"}, 0, Prints::Help, ""},
        {{"--version"}, 0, Prints::Version, ""},
        {{"--version", "--help"}, 0, Prints::Help, ""},
        {{"-h", "--help", "--version"}, 0, Prints::Help, ""},
        {{"--bogus"}, 2, Prints::Nothing, bad("--bogus")},
        {{"frames.jpg"}, 2, Prints::Nothing, bad("frames.jpg")},
        {{"--help", "extra"}, 2, Prints::Nothing, bad("extra")},
        {{"--version", "-x", "-y"}, 2, Prints::Nothing, bad("-x")},
        {{"--version=2"}, 2, Prints::Nothing, bad("--version=2")},
        {{"--HELP"}, 2, Prints::Nothing, bad("--HELP")},
        {{"-hv"}, 2, Prints::Nothing, bad("-hv")},
        {{"-v"}, 2, Prints::Nothing, bad("-v")},
        {{"-"}, 2, Prints::Nothing, bad("-")},
        {{"--"}, 2, Prints::Nothing, bad("--")},
        {{""}, 2, Prints::Nothing, bad("")},
    };
    for (const auto& c : cases) {
        std::string name = "shortstroke";
        for (const auto& a : c.args) name += " '" + a + "'";
        SCOPED_TRACE(name);
        const Ended r = run(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        switch (c.out) {
        case Prints::Nothing:
        case Prints::StartFailure:
            EXPECT_EQ(r.out, "");
            break;
        case Prints::Help:
            EXPECT_EQ(r.out, help.out);
            break;
        case Prints::Version:
            EXPECT_EQ(r.out, "shortstroke " SHORTSTROKE_VERSION "\n");
            break;
        }
        if (c.out == Prints::StartFailure) {
            // One line naming the program; the reason is the window system's.
            EXPECT_EQ(r.err.rfind("shortstroke: ", 0), 0u) << r.err;
            EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        } else {
            EXPECT_EQ(r.err, c.err);
        }
    }
}

}  // namespace
