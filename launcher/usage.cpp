// --help and --version: answered before anything else is read or opened.
#include <cstdio>
#include <cstring>

#include "tarnwick.h"

namespace {

// Adjacent literals join into one string, so each line carries its own \n and a DOS backslash is
// written twice. The defaults shown here repeat DefaultDoomDir and DefaultAddOns in options.cpp by
// hand; change them together.
const char kUsage[] =
    "Usage: tarnwick [-DoomDir DIR] [-AddOns DIR]\n"
    "       tarnwick --help | --version\n"
    "\n"
    "A menu that starts DOOM.EXE with a chosen episode, level, skill, saved game\n"
    "and add-on WAD file.\n"
    "\n"
    "  -DoomDir DIR   the folder that holds DOOM.EXE (default C:\\DOOM)\n"
    "  -AddOns DIR    the folder searched for *.wad add-ons (default C:\\DOOM)\n"
    "  --help         print this text and end\n"
    "  --version      print the version and end\n"
    "\n"
    "DIR is a DOS path such as C:\\DOOM\\ADDONS. Drives map onto host folders:\n"
    "  TARNWICK_DRIVE_C=FOLDER   C: (default: the home folder)\n"
    "  TARNWICK_DRIVE_Z=FOLDER   Z: (default: /)\n"
    "  TARNWICK_DRIVE_<LETTER>   any drive A to Z; an empty value unmaps it\n"
    "\n"
    "A DOOM.EXE that another user than you or root owns or may change, or that lies\n"
    "in a folder such a user may change (or below one), is not run. To run one\n"
    "shared on purpose: TARNWICK_TRUST_SHARED_DOOM=1 (a warning line is printed).\n"
    "\n"
    "Keys of the menu:\n"
    "  E, L, S       the next episode, level or skill\n"
    "  G             the next saved game (\"Saved Game 1\" to 6, then \"Non-Saved Game\")\n"
    "  Up, Down      the add-on above or below in the list\n"
    "  Page Up/Down  a page up or down the list; Home, End its first or last add-on\n"
    "  ?             mark in red the episode and level the add-on replaces\n"
    "  Enter         start DOOM with what is chosen\n"
    "  Esc           leave (closing the window does the same)\n"
    "The mouse: the left button picks, presses the arrows and buttons and ticks\n"
    "\"NO Add-On's\"; the right button pages the list on an arrow and, held on the\n"
    "list, marks the level of each add-on it passes.\n"
    "\n"
    "Configuration file: TARNWICK.INI in the current DOS directory, lines such as\n"
    "DoomDir=C:\\DOOM and AddOns=C:\\DOOM\\ADDONS; the command line overrides it.\n"
    "\n"
    "Exit codes: 0 menu left with Esc; 1 no add-on found, DOOM.EXE could not be\n"
    "started or the game ended with an error, no screen, a file or folder that\n"
    "cannot be read, standard output that cannot be written, or out of memory;\n"
    "2 out of memory in level detection; 3 a test script ended, cannot be read\n"
    "or is malformed (TARNWICK_SCRIPT).\n";

}  // namespace

// Takes the arguments in order and stops at the first match: "--version --help" prints the version
// alone. It only reads argv and leaves ending the program to the caller. The result of the write
// is not looked at here; a failure stays marked on stdout, where console::output_error() finds it.
bool Info_Option(int argc, char** argv) {
    for (int i = 0; i < argc; ++i) {
        // The match is exact, case included, unlike the option names in Find_Option. Values are
        // not told apart from options: "-DoomDir --help" prints the usage, though Cmd_Line_Opts
        // would take "--help" as the directory.
        if (std::strcmp(argv[i], "--help") == 0) {
            // fputs does no formatting, so a percent sign added to the text would print as itself.
            std::fputs(kUsage, stdout);
            return true;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("The Tarnwick! %s\n", TARNWICK_VERSION);
            return true;
        }
    }
    // Nothing has been printed, also when argc is 0.
    return false;
}
