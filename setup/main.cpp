// tarnwick-setup [--engine NAME|PATH] [--iwad FILE] [--desktop] [--force] [FOLDER]
//
// Makes FOLDER (default ~/DOOM) ready for the menu: TARNWICK.INI, a DOOM.EXE
// shim for an installed engine and IWAD, an empty ADDONS folder; with
// --desktop also a desktop entry that starts the menu there.
#include <unistd.h>

#include <filesystem>
#include <iostream>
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

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return setup::run(args, setup::process_env(), setup::SystemPlaces{}, menu_beside(), std::cout, std::cerr);
}
