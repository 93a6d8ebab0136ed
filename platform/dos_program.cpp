/*
 * The path overload reads a file's first two bytes and leaves the decision to the overload taking
 * name and bytes.
 */
#include "dos_program.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dos_path.h"
#include "host_fs.h"

namespace dosbox {

bool is_dos_program(const std::string& name, std::string_view first_bytes) {
    const std::size_t slash = name.rfind('/');
    const std::string upper = dos::to_upper(slash == std::string::npos ? name : name.substr(slash + 1));
    // A bare ".COM" is too short to count here; "a.com", five characters once upper-cased, does.
    if (upper.size() > 4 && upper.compare(upper.size() - 4, 4, ".COM") == 0) return true;
    return first_bytes.substr(0, 2) == "MZ";
}

bool is_dos_program(const std::string& host_path) {
    std::string first;
    struct stat st;
    host_fs::Opening how;
    // If the open fails, `first` stays empty and the name alone decides.
    if (const int fd = host_fs::open_regular(AT_FDCWD, host_path, true, &st, &how); fd >= 0) {
        host_fs::read_up_to(fd, 2, &first);
        ::close(fd);
    }
    return is_dos_program(host_path, std::string_view(first).substr(0, 2));
}

}  // namespace dosbox
