// Starting a host program and waiting for it, as system() does but without
// a shell.
#pragma once

#include <string>
#include <vector>

namespace host_process {

// Starts a host program without a shell and waits for it, as system() does:
// SIGINT and SIGQUIT are ignored here while it runs and are at their defaults
// in the child (unless ignored before). SIGTERM and SIGHUP sent to us while
// it runs are passed on to it (unless ignored or handled by us before) and it
// is still waited for; stop_request() then tells which came. So are the
// other signals that would end this program (SIGUSR1, SIGALRM, ...), so that
// it ends only after the child, and after cleaning up. After a child
// stopped so, or ended by a signal, the terminal's settings are put back as
// they were before it started. `file` is the program file, looked up on PATH
// when search_path is set; argv is its whole argument list, argv[0] included.
// The child starts in `folder`, or in ours when it is "". It inherits the
// terminal and environment; nothing is flushed.
//
// With ends_with_us, the child is killed when this process ends before it
// (even by SIGKILL).
//
// Returns the wait status. Returns -1 with *spawn_errno set when the program
// could not be started, or with *spawn_errno 0 and errno set when waiting for
// it failed (a failed wait is tried once more): the child was killed then, so
// it never runs on unseen.
int run(const std::string& file, const std::vector<std::string>& argv, const std::string& folder, bool search_path,
        int* spawn_errno, bool ends_with_us = false);

// As run, for the program file open on `fd`: that very file is started
// (execveat), never one looked up again by its name, so what was examined
// on the descriptor is what runs. A '#!' script reaches its interpreter as
// /dev/fd/N, so the program inherits the descriptor open; ours stays open
// here for the caller to close.
int run_open(int fd, const std::vector<std::string>& argv, const std::string& folder, int* spawn_errno);

// The stop request (SIGTERM, SIGHUP or another signal that would end us) that
// came while the last program started by run (by dos::spawn too, DOSBox
// included) ran, or 0. The program is expected to end after one, whatever
// the child's result.
int stop_request();

}  // namespace host_process
