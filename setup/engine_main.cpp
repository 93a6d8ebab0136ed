// tarnwick-engine ENGINE IWAD DOOM.EXE [ARGUMENTS...]
//
// What tarnwick-setup's DOOM.EXE runs: the engine with the IWAD and the
// menu's arguments, the saves in the DOOM folder and the player's
// configuration kept safe (runner.h). It ends as the game ended: with its
// exit code, or by the signal that ended it.
#include <sys/prctl.h>
#include <sys/resource.h>

#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "runner.h"

int main(int argc, char** argv) {
    // Held from the start, so that no stop request finds a copy half made.
    setup::hold_stop_requests();
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> args(argv + 1, argv + argc);
    const setup::RunnerEnd end = setup::run_engine(args, setup::process_env(), std::cerr);
    std::cerr.flush();
    if (end.signal != 0) {
        // The game's own end, as if it had been started directly; the game
        // dumped its core already, if it did.
        const struct rlimit no_core {0, 0};
        ::setrlimit(RLIMIT_CORE, &no_core);
        std::signal(end.signal, SIG_DFL);
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, end.signal);
        sigprocmask(SIG_UNBLOCK, &one, nullptr);
        std::raise(end.signal);
    }
    return end.exit_code;
}
