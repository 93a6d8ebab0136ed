/*
 * Tells a DOS program by its file name or leading bytes; the path overload reads two bytes and
 * passes them on.
 */
#include "dos_program.h"

#include <cstdio>

#include "dos_path.h"

namespace dosbox {

bool is_dos_program(const std::string& name, std::string_view first_bytes) {
    const std::size_t slash = name.rfind('/');
    const std::string upper = dos::to_upper(slash == std::string::npos ? name : name.substr(slash + 1));
    // More than 4 characters: a file named just ".COM" is left to the byte check.
    if (upper.size() > 4 && upper.compare(upper.size() - 4, 4, ".COM") == 0) return true;
    return first_bytes.substr(0, 2) == "MZ";
}

bool is_dos_program(const std::string& host_path) {
    char mz[2] = {0, 0};
    std::size_t got = 0;
    if (std::FILE* f = std::fopen(host_path.c_str(), "rb")) {
        got = std::fread(mz, 1, 2, f);
        std::fclose(f);
    }
    // An unopened or shorter file gives under two bytes, so only its name can match.
    return is_dos_program(host_path, std::string_view(mz, got));
}

}  // namespace dosbox
