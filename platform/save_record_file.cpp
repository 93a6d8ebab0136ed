/*
 * Connects the record text and the slot rules to a real folder: it lists the save files, loads and
 * stores the record file, and reads the start of a save. Reading answers failure with an empty
 * result, while write returns the reason as text. read and write both examine the record file
 * under the same size limit, and write skips its work only when read would accept what is there.
 */
#include "save_record_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host_fs.h"
#include "host_text.h"
#include "user_files.h"

namespace save_record {

std::vector<SaveFile> list_saves(const std::string& folder) {
    std::vector<SaveFile> saves;
    DIR* d = ::opendir(folder.c_str());
    if (d == nullptr) return saves;
    while (const struct dirent* e = ::readdir(d)) {
        if (slot_of(e->d_name) < 0) continue;
        struct stat st;
        // Flags of 0 follow a link, so size and time are those of the file it leads to. A file
        // that vanished since readdir is skipped.
        if (::fstatat(::dirfd(d), e->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
        saves.push_back({e->d_name, static_cast<std::uint64_t>(st.st_size),
                         static_cast<std::int64_t>(st.st_mtim.tv_sec), static_cast<std::int32_t>(st.st_mtim.tv_nsec)});
    }
    ::closedir(d);
    return saves;
}

std::vector<Record> read(const std::string& folder) {
    user_files::Folder dir;
    user_files::Existing file;
    // The order matters: `dir` must be open before examine uses it, and `file` is filled before
    // its fields are tested. A text that parse refuses also ends as no records.
    if (!user_files::open_folder(folder, &dir).empty() ||
        !user_files::examine(dir, kFileName, kMaxFileSize, &file).empty() || file.kind != user_files::Existing::File ||
        !file.whole || !host_fs::others_may_change(file.st).empty())
        return {};
    return parse(file.text).value_or(std::vector<Record>{});
}

std::string write(const std::string& folder, const std::vector<Record>& records) {
    user_files::Folder dir;
    if (std::string why = user_files::open_folder(folder, &dir); !why.empty()) return why;
    user_files::Existing old;
    if (std::string why = user_files::examine(dir, kFileName, kMaxFileSize, &old); !why.empty()) return why;
    if (old.kind == user_files::Existing::Folder || old.kind == user_files::Existing::Other)
        return user_files::shown(dir, kFileName) + " is not a plain file; left as it is";
    const std::string text = format(records);
    // Equal text alone is not enough to skip writing: when others_may_change gives a reason, read
    // would ignore the file, so it is placed anew.
    if (old.kind == user_files::Existing::File && old.whole && old.text == text &&
        host_fs::others_may_change(old.st).empty())
        return {};
    return user_files::place(dir, kFileName, text, 0666, old, user_files::OldFile::Remove);
}

std::string read_start(const std::string& folder, const std::string& name, std::size_t count) {
    struct stat st;
    host_fs::Opening how;
    const int fd = host_fs::open_regular(AT_FDCWD, host_fs::join(folder, name), true, &st, &how);
    if (fd < 0) return {};
    std::string bytes;
    host_fs::read_up_to(fd, count, &bytes);
    ::close(fd);
    // Keeps the result within `count` bytes whatever read_up_to has put in.
    if (bytes.size() > count) bytes.resize(count);
    return bytes;
}

}  // namespace save_record
