// tarnwick-setup: makes a DOOM folder the menu can run in (TARNWICK.INI,
// a DOOM.EXE shim that starts an installed engine with an IWAD, and an empty
// ADDONS folder), and optionally a desktop entry for it. A plain Linux
// program beside the menu; its parts, by concern: finding the game
// (game.h), the files made (made_files.h), the desktop entry
// (desktop_entry.h); this is the command line that puts them together.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "desktop_entry.h"
#include "game.h"
#include "made_files.h"

namespace setup {

// The whole program: `args` without the program's name; `menu` the menu
// program beside this one ("" when there is none). Returns the exit code:
// 0 done, 1 no engine or IWAD, or a file that may not or cannot be written
// (nothing is written then), 2 a wrong command line.
// `runner` is the tarnwick-engine DOOM.EXE runs ("" when there is none
// beside this program); `self_error` why this program's own path could not
// be read (so neither could be looked for), which fails a run that needs them.
int run(const std::vector<std::string>& args, const Getenv& env, const SystemPlaces& system, const std::string& menu,
        std::ostream& out, std::ostream& err, const std::string& runner = "tarnwick-engine",
        const std::string& self_error = {});

}  // namespace setup
