// The standard-error lines that say in host terms what a message means.
#include "diagnostics.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "console.h"
#include "dos_drives.h"
#include "dos_path.h"
#include "host_fs.h"
#include "host_text.h"

void Explain(const std::string& text, bool after_open_line) {
    // Through the console, which keeps the reason of a first failure.
    console::flush_output();
    // Ends the unfinished line so the reason starts on its own. When either stream is redirected
    // the line break is left out.
    if (after_open_line && isatty(STDOUT_FILENO) && isatty(STDERR_FILENO)) std::fputc('\n', stderr);
    std::fprintf(stderr, "The Tarnwick!: %s\n", text.c_str());
    std::fflush(stderr);
}

// Returns false when no host failure is recorded, so a caller such as Not_Found can give its own
// reason instead.
bool Explain_Host_Error(bool after_open_line) {
    const host_fs::Failure e = dos::host_error();
    if (e.error == 0) return false;
    Explain_Errno(e.path, e.error, after_open_line);
    return true;
}

void Explain_Errno(const std::string& what, int host_errno, bool after_open_line) {
    Explain(host_text::quoted(what) + ": " + std::strerror(host_errno), after_open_line);
}

// Flushes before asking for the error, since a failed write may only show once the buffered text
// goes out. Returns 1 after reporting such a failure, else 0.
int Output_Status() {
    console::flush_output();
    if (int err = console::output_error()) {
        Explain_Errno("standard output", err);
        return 1;
    }
    return 0;
}

// A failed write is reported, but the exit code stays the one given.
void End_Program(int exit_code) {
    Output_Status();
    std::exit(exit_code);
}

int Wait_Key() {
    int key = console::read_key();
    if (int err = console::restore_error()) Explain_Errno("terminal settings could not be restored", err);
    return key;
}

std::string With_Host_Path(const std::string& dos_path) {
    // The lookup's effect on the last DOS error is undone, so describing a path does not disturb
    // the error being explained.
    const int saved = dos::last_error();
    const std::string host = dos::host_path(dos_path);
    dos::set_last_error(saved);
    // A DOS path the user gave (TARNWICK.INI, the command line) may hold anything.
    const std::string shown = host_text::quoted(dos_path);
    if (host.empty()) return shown + " (on no mapped drive)";
    return shown + " (host path " + host_text::quoted(host) + ")";
}

std::string Path_Form_Hint(const std::string& given, const char* option) {
    if (!given.empty() && given[0] == '/') {
        const int saved = dos::last_error();
        const std::string dos = dos::dos_path_of(given);
        dos::set_last_error(saved);
        std::string text = " (\"" + host_text::quoted(given) + "\" looks like a Linux path";
        if (!dos.empty()) text += std::string("; on the drive map that folder is ") + dos + ": " + option + "=" + dos;
        return text + ")";
    }
    // A bare "C:" is too short to count; "C:DOOM" has a drive and more text but no separator,
    // which is what an unquoted C:\DOOM turns into.
    const bool drive = given.size() > 2 && dos::drive_of(given) != '\0';
    if (drive && given.find_first_of("\\/") == std::string::npos) {
        const bool addons = std::strcmp(option, "AddOns") == 0;
        const std::string example = addons ? "C:\\DOOM\\ADDONS" : "C:\\DOOM";
        return " (" + host_text::quoted(given) + " has no backslash: a shell takes the backslashes out of a path "
               "not in quotes, so -" + option + " " + example + " arrives as " + (addons ? "C:DOOMADDONS" : "C:DOOM") +
               "; put the path in single quotes: -" + option + " '" + example + "')";
    }
    return "";
}

std::string Drive_Map_Hint() {
    std::string hint = "paths are DOS paths on the drive map (C: is the home folder unless TARNWICK_DRIVE_C says "
                       "otherwise, TARNWICK_DRIVE_<LETTER>=FOLDER maps a drive; ";
    // Drives count from 0 for A:, so 2 is C:.
    const std::string c = dos::drive_root(2);
    if (c.empty()) return hint + "C: is not mapped now)";
    return hint + "C: is " + host_text::quoted(c) + (std::getenv("TARNWICK_DRIVE_C") != nullptr ? ", set by TARNWICK_DRIVE_C)" : " now)");
}

std::string Describe_Game_End(int dos_return) {
    // A high byte of 1 marks a signal, with its number in the low byte: 0x10B is signal 11, while
    // 0x003 is exit code 3.
    if ((dos_return & 0xFF00) == 0x100) {
        const int sig = dos_return & 0xFF;
        std::string text = "the game was ended by signal " + std::to_string(sig);
        const char* abbrev = sigabbrev_np(sig);
        const char* what = strsignal(sig);
        // Both names can be null for a number the library does not know, and the plain number then
        // has to do.
        if (abbrev != nullptr) text += std::string(" (SIG") + abbrev + (what != nullptr ? std::string(", ") + what : "") + ")";
        return text;
    }
    return "the game ended with exit code " + std::to_string(dos_return & 0xFF);
}

namespace {

// A folder holding a TARNWICK.INI the menu would open there (any case of
// letters).
bool Has_Ini(const std::string& folder) {
    // A folder that gives no listing counts as having no file, and so does a subfolder of that
    // name.
    const std::shared_ptr<const host_fs::Listing> listing = host_fs::cached_list(folder);
    const host_fs::Name* ini = listing ? listing->find("TARNWICK.INI") : nullptr;
    return ini != nullptr && !ini->is_dir;
}

// Compares device and inode, so links and different spellings of one path match. A path that
// cannot be examined, such as an empty one, matches nothing. Menu_Command uses it on program files
// too.
bool Same_Folder(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// The command that starts this menu: "tarnwick" when that is what PATH
// finds, else this program's own path.
std::string Menu_Command() {
    char self[4096];
    // readlink adds no terminating zero, so the string below is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "tarnwick";
    const std::string exe(self, static_cast<std::size_t>(n));
    const char* path = std::getenv("PATH");
    // Takes PATH apart at the colons, in order. The first executable tarnwick decides: if it is
    // another file than this program, the short name would start the wrong one, so the full path
    // is given.
    for (std::string rest = path != nullptr ? path : ""; !rest.empty();) {
        const std::size_t colon = rest.find(':');
        const std::string dir = rest.substr(0, colon);
        rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
        if (dir.empty()) continue;
        const std::string candidate = dir + "/tarnwick";
        if (::access(candidate.c_str(), X_OK) == 0)
            return Same_Folder(candidate, exe) ? "tarnwick" : host_text::shell_word(exe);
    }
    return host_text::shell_word(exe);
}

}  // namespace

void Explain_No_Ini() {
    // With a null buffer getcwd allocates the text itself, hence the free below. On failure the
    // folder stays empty and the message says "this folder".
    char* cwd = ::getcwd(nullptr, 0);
    const std::string here = cwd != nullptr ? cwd : "";
    std::free(cwd);
    std::string text = "no TARNWICK.INI in " + (here.empty() ? std::string("this folder") : host_text::quoted(here));
    const char* home = std::getenv("HOME");
    const std::string doom = home != nullptr && *home != '\0' ? std::string(home) + "/DOOM" : "";
    // The DOOM folder is suggested only when it has the file and is not the current one, where the
    // same start would fail again.
    if (!doom.empty() && Has_Ini(doom) && !Same_Folder(doom, here)) {
        text += "; the DOOM folder in your home folder has one: start the menu there with  cd ~/DOOM && " +
                Menu_Command();
    } else {
        text += ": start the menu in a DOOM folder (tarnwick-setup makes one, ~/DOOM)";
    }
    Explain(text);
}
