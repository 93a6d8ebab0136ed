#include "owner_check.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host_fs.h"
#include "host_text.h"

namespace owner_check {

std::string folder_on_way_problem(const struct stat& st) {
    const std::string owner = host_fs::others_may_change(st);
    if (owner.rfind("belongs to", 0) == 0) return owner;
    // Written by others but sticky: only the owner of an entry may take it away.
    if (!owner.empty() && (st.st_mode & S_ISVTX) == 0) return owner;
    return {};
}

int open_own_folder(const std::string& path, struct stat* st, std::string* why, int* error) {
    const auto fail = [&](const std::string& at, int e) {
        *why = "cannot open the folder " + host_text::quoted(at) + ": " + std::strerror(e);
        if (error) *error = e;
        return -1;
    };
    if (error) *error = 0;
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) return fail(path, errno);
    const std::string full = real;
    std::free(real);
    int fd = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return fail("/", errno);
    std::string at = "/";
    std::size_t from = 1;
    for (;;) {
        if (::fstat(fd, st) != 0) {
            const int e = errno;
            ::close(fd);
            return fail(at, e);
        }
        const bool last = from >= full.size();
        const std::string problem = last ? host_fs::others_may_change(*st) : folder_on_way_problem(*st);
        if (!problem.empty()) {
            ::close(fd);
            *why = host_text::quoted(at) + " " + problem + ": another user could change what is in it";
            return -1;
        }
        if (last) {
            if (st->st_uid != ::geteuid()) {
                ::close(fd);
                *why = host_text::quoted(at) + " is not your own folder";
                return -1;
            }
            return fd;
        }
        std::size_t end = full.find('/', from);
        if (end == std::string::npos) end = full.size();
        const std::string part = full.substr(from, end - from);
        from = end + 1;
        at = host_fs::join(at, part);
        int next;
        do {
            next = ::openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        } while (next < 0 && errno == EINTR);
        const int e = errno;
        ::close(fd);
        if (next < 0) return fail(at, e);
        fd = next;
    }
}

}  // namespace owner_check
