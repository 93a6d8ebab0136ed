// tarnwick-setup [--engine NAME|PATH] [--iwad FILE] [--desktop] [--force] [FOLDER]
//
// Makes FOLDER (default ~/DOOM) ready for the menu: TARNWICK.INI, a DOOM.EXE
// shim for an installed engine and IWAD, an empty ADDONS folder; with
// --desktop also a desktop entry that starts the menu there.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "host_text.h"
#include "setup.h"

namespace {

// The programs installed (or built) beside this one: the menu ("" when there
// is none), and tarnwick-engine beside it or in LIBEXEC/tarnwick under the
// same prefix ("" when there is none). *error says why this program's own
// path could not be read: nothing beside it is guessed then.
struct Beside {
    std::string menu, runner, error;
};
Beside programs_beside() {
    Beside b;
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        b.error = "cannot find where tarnwick-setup is installed: /proc/self/exe: " + ec.message();
        return b;
    }
    // Only "nothing there" lets the next place be tried or the program be
    // taken as missing; another failure to look is said.
    const auto there = [&](const std::filesystem::path& p) {
        if (::access(p.c_str(), X_OK) == 0) return true;
        const int e = errno;
        if (b.error.empty() && e != ENOENT && e != ENOTDIR && e != EACCES && e != ELOOP && e != ENAMETOOLONG)
            b.error = "cannot examine " + host_text::quoted(p.string()) + ": " + std::strerror(e);
        return false;
    };
    const std::filesystem::path dir = self.parent_path();
    const std::filesystem::path menu = dir / "tarnwick";
    if (there(menu)) b.menu = menu.string();
    for (const std::filesystem::path& runner : {dir / "tarnwick-engine", dir.parent_path() / "libexec/tarnwick/tarnwick-engine"})
        if (there(runner)) {
            b.runner = runner.string();
            break;
        }
    return b;
}

void say(const char* what, int error) {
    std::fprintf(stderr, "tarnwick-setup: %s%s\n", what, error != 0 ? std::strerror(error) : "");
}

}  // namespace

int main(int argc, char** argv) {
    // A closed pipe on standard output is a failure to report, not a death.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        // The report is written in one go at the end, so that a failure to
        // write it is seen with its own reason.
        std::ostringstream out;
        const std::vector<std::string> args(argv + 1, argv + argc);
        const Beside beside = programs_beside();
        const int rc = setup::run(args, setup::process_env(), setup::SystemPlaces{}, beside.menu, out, std::cerr,
                                  beside.runner, beside.error);
        const std::string text = out.str();
        errno = 0;
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
            say("standard output: ", errno != 0 ? errno : EIO);
            return 1;
        }
        return rc;
    } catch (const std::bad_alloc&) {
        say("", ENOMEM);
        return 1;
    }
}
