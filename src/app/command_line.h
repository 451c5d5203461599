#pragma once
// The command line, decided before any window system is touched: what to
// do, and the texts to show for it. Plain C++, so every platform's start-up
// can show the same texts its own way.

#include <string>
#include <vector>

namespace app {

struct CommandLine {
    bool run = true;  // open the window; otherwise end at once with `status`
    std::string out;  // for standard output
    std::string err;  // for standard error
    int status = 0;
};

// `args` are the arguments after the program's name.
CommandLine parse_command_line(const std::vector<std::string>& args);

}  // namespace app
