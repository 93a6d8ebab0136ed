// Running a program and waiting for it, as DOS does.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace dos {

// Runs `program`, a DOS path taken from the current directory (no PATH
// search), and waits for it. argv[0] stands for the program name and is not
// passed on; the command tail is every later argument, each preceded by one
// blank, and may hold at most 126 characters.
//
// A native executable (ELF, or a '#!' script; with its execute bit) is
// started directly, without a shell, in the host folder of the current DOS
// directory, inheriting the terminal and environment; each argument that is a
// DOS path ("C:\X\Y.WAD", or "\Y.WAD" from the current drive's root) on a
// mapped drive is passed as the host path it names. An MS-DOS program runs
// under DOSBox. Standard output is flushed first.
//
// Returns -1 when the program could not be started, with last_error() set
// (2 no such program, 8 tail too long, 5 no execute permission, 11 not a
// program; when the host refused, the number for its errno, such as 5 or 31
// for a program file that cannot be read, with host_error() saying why), else its DOS return value: the exit code in the low byte and, for
// a program ended by a signal, 1 in the high byte and the signal number in
// the low byte.
int spawn(const std::string& program, const std::vector<std::string>& argv);

// Longest command tail a program can be given.
inline constexpr std::size_t MAX_COMMAND_TAIL = 126;

// Starts a host program without a shell and waits for it, as system() does:
// SIGINT and SIGQUIT are ignored here while it runs and are at their defaults
// in the child (unless ignored before). SIGTERM and SIGHUP sent to us while
// it runs are passed on to it (unless ignored or handled by us before) and it
// is still waited for; stop_request() then tells which came. After a child
// stopped so, or ended by a signal, the terminal's settings are put back as
// they were before it started. `file` is the program file, looked up on PATH
// when search_path is set; argv is its whole argument list, argv[0] included.
// The child starts in `folder`, or in ours when it is "". It inherits the
// terminal and environment; nothing is flushed.
//
// Returns the wait status. Returns -1 with *spawn_errno set when the program
// could not be started, or with *spawn_errno 0 and errno set when waiting for
// it failed.
int run_host_process(const std::string& file, const std::vector<std::string>& argv, const std::string& folder,
                     bool search_path, int* spawn_errno);

// The stop request (SIGTERM or SIGHUP) that came while the last program
// started by run_host_process (or spawn, DOSBox included) ran, or 0. The
// program is expected to end after one, whatever the child's result.
int stop_request();

}  // namespace dos
