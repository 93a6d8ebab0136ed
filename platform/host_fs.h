// Small host file-system helpers behind the DOS drives: folder listings with
// the DOS view of each entry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host_fs {

struct Entry {
    std::string host_name;
    std::string dos_name;  // upper-case 8.3 name or alias
    bool is_dir = false;
    bool hidden = false;     // host name starts with '.'
    bool read_only = false;  // this user may not write it
    std::uint64_t size = 0;
};

// The folders and regular files (links followed) of a host folder, in no
// particular order; sockets, pipes, devices and broken links are left out.
// Empty when the folder cannot be read.
std::vector<Entry> list(const std::string& folder);

// folder + '/' + name, without doubling the slash of "/".
std::string join(const std::string& folder, const std::string& name);

bool is_dir(const std::string& path);

}  // namespace host_fs
