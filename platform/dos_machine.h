// How the DOS PC is put together on the host, the one rule for the menu and
// tarnwick-setup: which host folder each drive maps to, the walk from a host
// folder to its DOS path, and which DOSBox runs MS-DOS programs. Read from
// the environment the caller hands in, so tests can give their own.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host_fs.h"

namespace dos_machine {

// Reads an environment variable; nullopt when it is not set.
using Getenv = std::function<std::optional<std::string>(const std::string&)>;
// The process's own environment.
Getenv process_env();

inline constexpr int kDrives = 26;
inline constexpr int kDriveC = 2;
inline constexpr int kDriveZ = 25;

// The folder a drive maps to by default: C: the home folder `home`, Z: /;
// "" (unmapped) for every other drive.
std::string default_folder(int drive, const std::string& home);
// The folder the environment maps drive `drive` to: TARNWICK_DRIVE_<LETTER>
// when set (empty: unmapped), else default_folder with HOME.
std::string configured_folder(int drive, const Getenv& env);

// The host components of `path` below `root` (both absolute, without "." or
// ".." parts); false when root does not hold it. Pure.
bool below(const std::string& root, const std::string& path, std::vector<std::string>* parts);

// The drive whose folder in `roots` (one per drive, "" when unmapped) holds
// the host folder `path` most closely, with the host names of the folders
// from that root down in *parts; -1 when none holds it. Pure: the roots and
// the path are taken as given (canonical ones for the real place).
int closest_drive(std::span<const std::string> roots, const std::string& path, std::vector<std::string>* parts);

// The DOS names of the host folders `parts` below `root`, each by the name
// its folder's listing gives it (host_fs::cached_list), appended to *names.
// False at the first part that is no folder there, or whose folder cannot be
// listed; then names->size() parts were named, and *why (when given) holds
// the folder looked in, or the errno and path of the failed listing.
bool dos_names_below(const std::string& root, const std::vector<std::string>& parts, std::vector<std::string>* names,
                     host_fs::Failure* why = nullptr);

// The DOS path of the folder `from_root` names below drive `drive`'s root
// ("X:\DIR\NAME"; "X:\" for the root itself).
std::string dos_path(int drive, const std::vector<std::string>& from_root);

// The DOSBox program that runs MS-DOS programs: TARNWICK_DOSBOX when set and
// not empty, else "dosbox" (found on PATH).
std::string dosbox_command(const Getenv& env);

}  // namespace dos_machine
