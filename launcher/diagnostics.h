// The extra line on standard error that follows a message when the message
// alone would leave a Linux user guessing. Standard output is never touched:
// the messages there stay as they are.
#pragma once

#include <string>

// Flushes standard output, then writes "The Tarnwick!: TEXT" and a line end to
// standard error. Host names in TEXT are to be quoted (host_text::quoted) by
// the caller; the helpers below quote what they print. after_open_line: the
// message before it ended without a line end, so on a terminal the line
// starts on a line of its own.
void Explain(const std::string& text, bool after_open_line = false);

// After a failing DOS call whose cause the host gave (dos::host_error): the
// line "HOST PATH: reason". True when it was written.
bool Explain_Host_Error(bool after_open_line = false);
// The line "WHAT: reason" for a host errno.
void Explain_Errno(const std::string& what, int host_errno, bool after_open_line = false);
// The exit code for a run that went well otherwise: 1 when anything meant for
// standard output was lost (a full disk, a closed pipe), with the reason.
int Output_Status();
// Ends the program with `exit_code` after an error, saying first when
// standard output lost anything (the message of the error itself, perhaps).
[[noreturn]] void End_Program(int exit_code);

// Reads a key without echo (console::read_key); when the terminal's settings
// could not be put back afterwards, a line says so.
int Wait_Key();

// A DOS path with the host path it names, e.g. 'C:\DOOM (host path
// /home/u/DOOM)'; "(on no mapped drive)" when it names none.
std::string With_Host_Path(const std::string& dos_path);

// After a DOS path the program could not use, given as `option` (AddOns or
// DoomDir): what the user most likely meant, as " (...)", or "". A Linux
// path gets the DOS path of that folder on the current drive map; a drive
// letter followed by no backslash at all (what a shell leaves of an unquoted
// C:\M1\ADDONS) gets the advice to quote it.
std::string Path_Form_Hint(const std::string& given, const char* option);

// After the warning that TARNWICK.INI was not found: where it was looked
// for, and the command that starts the menu in the DOOM folder (cd ~/DOOM &&
// tarnwick) when ~/DOOM is one.
void Explain_No_Ini();

// How DOS paths reach host folders: which folder C: is and which variable
// changes it.
std::string Drive_Map_Hint();

// A game's DOS return value (exit code in the low byte; for a signal, 1 in
// the high byte and the signal number in the low byte) in plain words.
std::string Describe_Game_End(int dos_return);
