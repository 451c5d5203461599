/*
 * Turns the arguments after the program's name into a CommandLine before any window system starts.
 * Any argument other than -h, --help or --version stops the scan at once with an error text and
 * status 2. Otherwise help wins over version whichever comes first, and only an empty list leaves
 * run true.
 */
#include "app/command_line.h"

namespace app {
namespace {

constexpr char kHelp[] =
    "Usage: shortstroke [-h | --help | --version]\n"
    "\n"
    "Animates a two-piston, one-crank mechanism in one window.\n"
    "\n"
    "Keys:\n"
    "  + or ,            run forward\n"
    "  -                 run backward\n"
    "  *, Space or .     step one frame forward (or stop a run)\n"
    "  /                 step one frame backward (or stop a run)\n"
    "  Esc               quit\n"
    "Pointer:\n"
    "  over the picture  full pace\n"
    "  click             drive mode on or off: each movement turns one step\n"
    "  double-click      quit\n"
    "\n"
    "Options:\n"
    "  -h, --help        show this help and exit\n"
    "      --version     show the version and exit\n"
    "\n"
    "More in the manual page: man shortstroke\n";

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& args) {
    bool help = false;
    bool version = false;
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h") {
            help = true;
        } else if (a == "--version") {
            version = true;
        } else {
            // 2, as usual for a usage error, so scripts can tell it from a
            // failure to start (1).
            return {false, "", "shortstroke: unknown argument '" + a + "' (see shortstroke --help)\n", 2};
        }
    }
    // Help is checked before version, so "--version -h" prints the help text, with status 0 in
    // both cases.
    if (help) return {false, kHelp, "", 0};
    if (version) return {false, "shortstroke " SHORTSTROKE_VERSION "\n", "", 0};
    // The defaults: run the window, nothing to print, status 0.
    return {};
}

}  // namespace app
