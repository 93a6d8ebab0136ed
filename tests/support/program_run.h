// Running a built program (build/tarnwick, wadtool) in a child process the
// way a user starts it, and finding programs on PATH.
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Environment changes for one run: a value of nullopt removes the variable.
using ProgramEnv = std::map<std::string, std::optional<std::string>>;

struct ProgramRun {
    int exit_code = -1;  // 128 + the signal when one ended it; -1 when it could not be run
    std::string out;     // its standard output
    std::string err;     // its standard error
    double cpu_seconds = 0;  // user and system time of it and the children it waited for
};

// Runs the program file argv[0] (no PATH search) with the arguments argv in
// the host folder `cwd`, with the environment changes, standard input from
// /dev/null and standard output and error captured. With a timeout, a run
// still going after that many seconds is ended by SIGALRM. `while_running`,
// when given, is called with the program's process id once it has started,
// before it is waited for (to signal it, say).
ProgramRun run_program(const std::vector<std::string>& argv, const std::string& cwd, const ProgramEnv& env = {},
                       unsigned timeout_seconds = 0, const std::function<void(int pid)>& while_running = {});

// True when one of PATH's folders holds an executable `name`.
bool on_path(const std::string& name);

// `what` in a forked child that has become user and group `id` (no other
// groups; 125 when it could not), ending with 0 after it; the child's id.
pid_t fork_as_user(unsigned id, const std::function<void()>& what);
