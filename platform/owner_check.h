// Whether a folder chain is safe from other users: nobody but this user (or
// root) could swap a folder on the way, or a file in the last one.
#pragma once

#include <sys/stat.h>

#include <string>

namespace owner_check {

// Why a folder on the way to a file of ours is unsafe, "" when it is not:
// it belongs to another user than this one or root, or others may write it
// without the sticky bit (a sticky folder such as /tmp is fine when it is
// root's or ours: nobody can take our entries out of it).
std::string folder_on_way_problem(const struct stat& st);

// Opens the folder `path` (absolute; its links resolved first) one part at a
// time from /, never following a link on the way, and checks each folder:
// those above with folder_on_way_problem, the last one must be this user's
// and writable by nobody else. Returns the open descriptor (O_DIRECTORY,
// close-on-exec) with its status in *st, or -1 with the reason in *why
// (the folder quoted, and what is wrong or the system's reason), with the
// errno of a failure to look in *error (0 for an unsafe folder).
int open_own_folder(const std::string& path, struct stat* st, std::string* why, int* error = nullptr);

}  // namespace owner_check
