// Running a program and waiting for it, as DOS does.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace dos {

// Runs `program`, a DOS path taken from the current directory (no PATH
// search), and waits for it. argv[0] stands for the program name and is not
// passed on; the command tail is every later argument, each preceded by one
// blank, and may hold at most MAX_COMMAND_TAIL characters (dos_drives.h).
//
// The program file is opened once, relative to its folder reached by a walk
// from / (owner_check), examined and tested on that descriptor, and that
// very file is run. A native executable (ELF, or a '#!' script; with its
// execute bit) is started directly, without a shell, in the host folder of the current DOS
// directory, inheriting the terminal and environment; each argument that is a
// DOS path ("C:\X\Y.WAD", or "\Y.WAD" from the current drive's root) on a
// mapped drive is passed as the host path it names. An MS-DOS program runs
// under DOSBox. Standard output is flushed first.
//
// Returns -1 when the program could not be started, with last_error() set
// (2 no such program, 8 tail too long, 5 no execute permission, 11 not a
// program; when the host refused, the number for its errno, such as 5 or 31
// for a program file that cannot be read, with host_error() saying why;
// under DOSBox 2, 31 or 87, with spawn_reason() saying why, or the number
// for a host call that failed, with host_error() saying why and perhaps
// spawn_reason() what it stopped), else its DOS
// return value: the exit code in the low byte and, for a program ended by a
// signal, 1 in the high byte and the signal number in the low byte.
int spawn(const std::string& program, const std::vector<std::string>& argv);

// A program file another user could change, so that running it would run
// their program as this user: the file itself, or a folder on the way to it
// (owner_check), links followed to the file they lead to.
struct Untrusted {
    std::string path;     // the host file or folder another user could change; "" for none
    std::string why;      // "belongs to user 1001 (bob)", "may be written by others (mode 0777)"
    std::string fix;      // what this user can do about it ("use a folder of your own", "chmod go-w ...")
    bool folder = false;  // `path` is a folder on the way, not the program file
};

// Asked by spawn, before it runs a program file that another user could
// change: true runs it all the same (that very file, as opened), false
// refuses it, and spawn fails with 5 (ERR_ACCESS_DENIED), spawn_refusal()
// saying why. Without a handler such a program is refused.
void on_untrusted_program(std::function<bool(const Untrusted&)> decide);

// The program file the last spawn refused to run; path "" when it refused none.
const Untrusted& spawn_refusal();

// Why the last spawn failed, in words, when its error number alone would
// leave the user guessing (DOSBox missing, a command tail DOSBox cannot pass
// on, DOSBox not finding the program or ending before it); "" otherwise.
const std::string& spawn_reason();

// What the last spawn left that the user should hear of whatever its result
// (under DOSBox, a temporary folder that could not be removed); "" otherwise.
const std::string& spawn_note();

}  // namespace dos
