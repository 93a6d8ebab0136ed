// Running a program and waiting for it, as DOS does.
#pragma once

#include <string>
#include <vector>

namespace dos {

// Runs `program`, a DOS path taken from the current directory (no PATH
// search), and waits for it. argv[0] stands for the program name and is not
// passed on; the command tail is every later argument, each preceded by one
// blank, and may hold at most MAX_COMMAND_TAIL characters (dos_drives.h).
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
// for a program file that cannot be read, with host_error() saying why;
// under DOSBox 2, 31 or 87, with spawn_reason() saying why, or the number
// for a host call that failed, with host_error() saying why and perhaps
// spawn_reason() what it stopped), else its DOS
// return value: the exit code in the low byte and, for a program ended by a
// signal, 1 in the high byte and the signal number in the low byte.
int spawn(const std::string& program, const std::vector<std::string>& argv);

// Why another user could change the program file the DOS path `program`
// names (host_fs::others_may_change), so that running it would run their
// program as this user; "" when nobody could, or there is no such file.
std::string untrusted_program(const std::string& program);

// Why the last spawn failed, in words, when its error number alone would
// leave the user guessing (DOSBox missing, a command tail DOSBox cannot pass
// on, DOSBox not finding the program or ending before it); "" otherwise.
const std::string& spawn_reason();

// What the last spawn left that the user should hear of whatever its result
// (under DOSBox, a temporary folder that could not be removed); "" otherwise.
const std::string& spawn_note();

}  // namespace dos
