/*
 * Maps drive numbers to host folders and host folders back to DOS paths. closest_drive tests each
 * mapped root with below, which also splits what remains of the path into host components.
 * dos_names_below turns such components into DOS names one listing at a time, and dos_path joins
 * those names behind the drive letter.
 */
#include "dos_machine.h"

#include <cstdlib>
#include <memory>

#include "dos_path.h"

namespace dos_machine {

Getenv process_env() {
    return [](const std::string& name) -> std::optional<std::string> {
        const char* v = std::getenv(name.c_str());
        if (v == nullptr) return std::nullopt;
        return std::string(v);
    };
}

std::string default_folder(int drive, const std::string& home) {
    if (drive == kDriveC) return home;
    if (drive == kDriveZ) return "/";
    return {};
}

std::string configured_folder(int drive, const Getenv& env) {
    if (drive < 0 || drive >= kDrives) return {};
    // A variable that is set but empty is returned as it is, so it unmaps even C: or Z: instead of
    // falling back to the default.
    if (std::optional<std::string> value = env(std::string("TARNWICK_DRIVE_") + static_cast<char>('A' + drive)))
        return *value;
    return default_folder(drive, env("HOME").value_or(""));
}

bool below(const std::string& root, const std::string& path, std::vector<std::string>* parts) {
    std::string rest;
    // "/" already ends in the separator that the general case below expects right after the root,
    // so it is handled apart.
    if (root == "/") {
        if (path.empty() || path[0] != '/') return false;
        rest = path.substr(1);
    } else if (path == root) {
        rest.clear();
    } else if (path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/') {
        // The '/' tested after the root keeps "/home/al" from holding "/home/alice". A root other
        // than "/" must therefore come without a trailing slash.
        rest = path.substr(root.size() + 1);
    } else {
        return false;
    }
    parts->clear();
    std::size_t start = 0;
    while (start < rest.size()) {
        std::size_t slash = rest.find('/', start);
        if (slash == std::string::npos) slash = rest.size();
        // Empty components are skipped: "x//y" gives x and y.
        if (slash > start) parts->push_back(rest.substr(start, slash - start));
        start = slash + 1;
    }
    return true;
}

int closest_drive(std::span<const std::string> roots, const std::string& path, std::vector<std::string>* parts) {
    int best = -1;
    for (std::size_t d = 0; d < roots.size(); ++d) {
        std::vector<std::string> below_root;
        if (roots[d].empty() || path.empty() || !below(roots[d], path, &below_root)) continue;
        // Every root that gets here holds the path, so the longest is the deepest: with C: at
        // "/home/al" and Z: at "/", "/home/al/games" gives drive 2 and {"games"}. On equal roots
        // the lower drive stays.
        if (best < 0 || roots[d].size() > roots[static_cast<std::size_t>(best)].size()) {
            best = static_cast<int>(d);
            *parts = std::move(below_root);
        }
    }
    return best;
}

bool dos_names_below(const std::string& root, const std::vector<std::string>& parts, std::vector<std::string>* names,
                     host_fs::Failure* why) {
    std::string host = root;
    for (const std::string& part : parts) {
        host_fs::Failure failure;
        std::shared_ptr<const host_fs::Listing> listing = host_fs::cached_list(host, &failure);
        const host_fs::Name* e = listing ? listing->find_host(part) : nullptr;
        if (!e || !e->is_dir) {
            // Errno 0 marks a folder that was listed but has no such subfolder.
            if (why) *why = listing ? host_fs::Failure{0, host} : failure;
            return false;
        }
        names->emplace_back(e->dos_name);
        // The walk goes on by host name, since the DOS name may be an alias.
        host = host_fs::join(host, part);
    }
    return true;
}

std::string dos_path(int drive, const std::vector<std::string>& from_root) {
    std::string rest;
    for (const std::string& p : from_root) {
        if (!rest.empty()) rest += '\\';
        rest += p;
    }
    return dos::on_drive(static_cast<char>('A' + drive), rest);
}

std::string dosbox_command(const Getenv& env) {
    std::string command = env("TARNWICK_DOSBOX").value_or("");
    return command.empty() ? "dosbox" : command;
}

}  // namespace dos_machine
