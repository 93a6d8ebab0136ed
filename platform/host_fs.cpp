#include "host_fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "dos_path.h"

namespace host_fs {

std::vector<Entry> list(const std::string& folder) {
    std::vector<Entry> entries;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return entries;
    int fd = ::dirfd(dir);
    while (dirent* d = ::readdir(dir)) {
        if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
        struct stat st;
        if (::fstatat(fd, d->d_name, &st, 0) != 0) continue;
        if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) continue;
        Entry e;
        e.host_name = d->d_name;
        e.is_dir = S_ISDIR(st.st_mode);
        e.hidden = d->d_name[0] == '.';
        e.read_only = ::faccessat(fd, d->d_name, W_OK, 0) != 0;
        e.size = e.is_dir ? 0 : static_cast<std::uint64_t>(st.st_size);
        entries.push_back(std::move(e));
    }
    ::closedir(dir);

    std::vector<std::string> names;
    names.reserve(entries.size());
    for (const Entry& e : entries) names.push_back(e.host_name);
    std::vector<std::string> dos = dos::dos_names(names);
    for (std::size_t i = 0; i < entries.size(); ++i) entries[i].dos_name = dos[i];
    return entries;
}

std::string join(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

bool is_dir(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace host_fs
