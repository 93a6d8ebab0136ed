// tarnwick-engine: what tarnwick-setup's DOOM.EXE runs. It starts the engine
// with the IWAD and the menu's arguments, the DOOM folder as its save folder,
// and, for an engine whose end screen would wait for a key, a private copy of
// the player's configuration with the end screen off and no vanilla size
// limits; what the game saved there goes back into the player's file only
// when the game ended by itself and left a whole file, with the player's own
// values for those keys, as a new file synced and renamed over it. Any
// failure leaves the player's file as it was and says why on stderr.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "engines.h"
#include "setup.h"

namespace setup {

// The start of the names of the game's private copies (then the runner's
// process id, '-', random letters).
inline constexpr char kCopyPrefix[] = ".tarnwick-engine-";

// How the runner ends: with the game's exit code, or by the signal that
// ended it (to be raised by the caller), or with its own failure.
struct RunnerEnd {
    int exit_code = 0;
    int signal = 0;
};

// Exit codes of the runner's own failures: it could not prepare the run (the
// game did not start), or the engine could not be started.
constexpr int kRunnerFailed = 1;
constexpr int kEngineNotStarted = 127;

// `args`: ENGINE IWAD DOOM.EXE [menu's arguments...], DOOM.EXE's own path
// naming the DOOM folder. The stop requests must be held (blocked) by the
// caller from its start; they are passed on to the game while it runs.
RunnerEnd run_engine(const std::vector<std::string>& args, const Getenv& env, std::ostream& err);

// The traits of the engine program `engine` (a path): by its own file name,
// else by the file a link there leads to; null for an engine of no known kind.
const EngineTraits* traits_of(const std::string& engine);

// The signals the runner holds until the game runs.
void hold_stop_requests();

// The folder whose ENGINE/ holds the engine's configuration:
// $XDG_DATA_HOME when absolute (a relative one is ignored, as the XDG rules
// say), else ~/.local/share with HOME (or, without an absolute HOME, the
// user's home folder from the password database). "" when there is none.
std::string data_home(const Getenv& env);

}  // namespace setup
