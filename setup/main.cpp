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

#include "setup.h"

namespace {

// The menu program installed (or built) beside this one, "" when there is none.
std::string menu_beside() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    const std::filesystem::path menu = self.parent_path() / "tarnwick";
    return ::access(menu.c_str(), X_OK) == 0 ? menu.string() : std::string();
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
        const int rc = setup::run(args, setup::process_env(), setup::SystemPlaces{}, menu_beside(), out, std::cerr);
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
