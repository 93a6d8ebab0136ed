#include "dos_launch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console.h"
#include "dos_drives.h"
#include "dos_path.h"
#include "dosbox.h"
#include "host_fs.h"
#include "host_process.h"
#include "owner_check.h"

namespace dos {

namespace {

// Only for the layer's own errors, since set_last_error drops the host's reason.
int fail(int error) {
    set_last_error(error);
    return -1;
}

// "C:\X", "c:/X" or "\X": a DOS path worth handing over as a host path.
bool is_path_argument(const std::string& arg) {
    // A drive alone is not enough: "C:X" stays as typed, and so does "/X", which may be a switch.
    if (drive_of(arg) != '\0') {
        const std::string_view rest = after_drive(arg);
        return !rest.empty() && (rest[0] == '\\' || rest[0] == '/');
    }
    return !arg.empty() && arg[0] == '\\';
}

// The host path an argument names, or "" when it is no DOS path on a mapped
// drive. The last error is left as it was, unless the host could not look
// the path up: then *failed is set, with the last error and host_error().
std::string host_argument(const std::string& arg, bool* failed) {
    if (!is_path_argument(arg)) return {};
    int saved = last_error();
    std::string host = host_path(arg);
    if (host.empty() && host_error().error != 0) {
        *failed = true;
        return {};
    }
    set_last_error(saved);
    return host;
}

// A program file opened once and examined on its descriptor.
struct ProgramFile {
    int fd = -1;
    std::string real_path;  // the file the descriptor is open on
    std::string magic;      // its first bytes (fewer when it is shorter)
    ProgramFile() = default;
    ProgramFile(const ProgramFile&) = delete;
    ProgramFile& operator=(const ProgramFile&) = delete;
    ~ProgramFile() {
        if (fd >= 0) ::close(fd);
    }
};

std::function<bool(const Untrusted&)> g_decide;  // see on_untrusted_program
Untrusted g_refusal;                             // see spawn_refusal

// The folder `path` reached by a walk from /: true with *fd set, or with
// *untrusted filled when another user could change it or a folder on the
// way; false with the host error set when the walk failed.
bool open_folder_checked(const std::string& path, int* fd, Untrusted* untrusted) {
    owner_check::SafeFolder walk;
    if (owner_check::open_safe_folder(path, &walk)) {
        *fd = walk.fd;
        return true;
    }
    if (walk.why.empty()) {
        set_host_error(walk.error, walk.at);
        return false;
    }
    if (untrusted->path.empty()) *untrusted = {walk.at, walk.why, owner_check::fix(walk.at, walk.st, walk.why), true};
    // Looked at all the same, so that a player who trusts it can run it.
    *fd = ::open(walk.real_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (*fd < 0) {
        set_host_error(errno, path);
        return false;
    }
    return true;
}

// Opens the program file at `host` (a link followed to the file it leads
// to, whose folder is walked too) and reads its first bytes; *untrusted is
// filled when another user could change it. False with the host error set,
// or the last error (a file that is gone, or no regular file).
bool open_program(const std::string& host, ProgramFile* file, Untrusted* untrusted) {
    char* real = ::realpath(host.c_str(), nullptr);
    if (!real) {
        if (errno == ENOENT || errno == ENOTDIR) {
            fail(ERR_FILE_NOT_FOUND);
            return false;
        }
        set_host_error(errno, host);
        return false;
    }
    file->real_path = real;
    std::free(real);
    // The folder that names it, then the one the file is in when a link leads elsewhere.
    int named_in = -1;
    if (!open_folder_checked(host_fs::parent(host), &named_in, untrusted)) return false;
    ::close(named_in);
    int dir = -1;
    if (!open_folder_checked(host_fs::parent(file->real_path), &dir, untrusted)) return false;
    const std::string name = file->real_path.substr(file->real_path.rfind('/') + 1);
    // Never waits on a pipe put in its place; never follows a link put there since.
    struct stat st;
    host_fs::Opening how;
    file->fd = host_fs::open_regular(dir, name, false, &st, &how);
    ::close(dir);
    if (file->fd < 0) {
        if (how.error != 0) {
            set_host_error(how.error, file->real_path);
        } else {
            fail(ERR_FILE_NOT_FOUND);
        }
        return false;
    }
    if (const std::string why = host_fs::others_may_change(st); !why.empty() && untrusted->path.empty())
        *untrusted = {file->real_path, why, owner_check::fix(file->real_path, st, why), false};
    // Four bytes ("\x7f" "ELF"): read_up_to reads one past its limit.
    if (const int e = host_fs::read_up_to(file->fd, 3, &file->magic); e != 0) {
        set_host_error(e, file->real_path);
        return false;
    }
    return true;
}

// True when this user may run the open file (as execve would judge).
bool executable(const ProgramFile& file) {
    if (::faccessat(file.fd, "", X_OK, AT_EMPTY_PATH) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    return ::access(file.real_path.c_str(), X_OK) == 0;
}

std::string g_reason;  // see spawn_reason
std::string g_note;    // see spawn_note

// A native program: an ELF one is run through its descriptor. A '#!'
// script would reach its interpreter as /dev/fd/N through its descriptor,
// and scripts find their folder from $0 (the demo's DOOM.EXE, the one
// tarnwick-setup writes): one whose check passed runs by its host path,
// which nobody but this user or root can point elsewhere (the folders on the
// way and the file were checked); only a shared one run on purpose goes
// through its descriptor, so that the file run is the file examined.
int run_native(const std::string& program, const std::string& host, const ProgramFile& file, bool checked,
               const std::string& folder, const std::vector<std::string>& argv) {
    std::vector<std::string> args{program};
    for (std::size_t i = 1; i < argv.size(); ++i) {
        bool failed = false;
        std::string converted = host_argument(argv[i], &failed);
        if (failed) return -1;
        args.push_back(converted.empty() ? argv[i] : converted);
    }
    int spawn_errno = 0;
    const bool by_path = checked && file.magic.compare(0, 2, "#!") == 0;
    int status = by_path ? host_process::run(host, args, folder, false, &spawn_errno)
                         : host_process::run_open(file.fd, args, folder, &spawn_errno);
    if (status == -1) {
        set_host_error(spawn_errno != 0 ? spawn_errno : errno, by_path ? host : file.real_path);
        return -1;
    }
    if (WIFSIGNALED(status)) return 0x100 | (WTERMSIG(status) & 0xFF);
    return WEXITSTATUS(status) & 0xFF;
}

}  // namespace

int spawn(const std::string& program, const std::vector<std::string>& argv) {
    g_reason.clear();
    g_note.clear();
    g_refusal = {};
    console::flush_output();
    std::fflush(nullptr);

    int saved = last_error();
    std::string host = host_path(program);
    if (host.empty() && host_error().error != 0) return -1;
    struct stat st;
    if (host.empty()) return fail(ERR_FILE_NOT_FOUND);
    if (::stat(host.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return fail(ERR_FILE_NOT_FOUND);
        set_host_error(errno, host);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) return fail(ERR_FILE_NOT_FOUND);
    std::size_t tail = 0;
    for (std::size_t i = 1; i < argv.size(); ++i) tail += 1 + argv[i].size();
    if (tail > MAX_COMMAND_TAIL) return fail(ERR_NO_MEMORY);

    int drive = getdisk();
    std::string cwd = getcurdir();
    std::string folder = host_path(on_drive(static_cast<char>('A' + drive), cwd));
    if (folder.empty()) return host_error().error != 0 ? -1 : fail(ERR_PATH_NOT_FOUND);
    set_last_error(saved);

    ProgramFile file;
    Untrusted untrusted;
    if (!open_program(host, &file, &untrusted)) return -1;
    const bool checked = untrusted.path.empty();
    if (!checked && !(g_decide && g_decide(untrusted))) {
        g_refusal = std::move(untrusted);
        return fail(ERR_ACCESS_DENIED);
    }
    set_last_error(saved);
    const std::string& magic = file.magic;
    if (magic.compare(0, 4, "\x7f" "ELF") == 0 || magic.compare(0, 2, "#!") == 0) {
        if (!executable(file)) return fail(ERR_ACCESS_DENIED);
        return run_native(program, host, file, checked, folder, argv);
    }
    // DOSBox opens the program by its path: the folders checked above keep
    // anyone else from putting another file there.
    if (!dosbox::is_dos_program(host, magic)) return fail(ERR_BAD_FORMAT);

    dosbox::Request request;
    request.drive = static_cast<char>('A' + drive);
    request.drive_root = drive_root(drive);
    request.cwd = cwd;
    request.cwd_host_path = folder;
    request.program = program;
    request.program_host_path = host;
    for (std::size_t i = 1; i < argv.size(); ++i) {
        bool failed = false;
        request.args.push_back(argv[i]);
        request.host_args.push_back(host_argument(argv[i], &failed));
        if (failed) return -1;
    }
    dosbox::Outcome outcome = dosbox::run(request);
    g_note = std::move(outcome.note);
    if (outcome.exit_code < 0) {
        if (outcome.host.error != 0) {
            set_host_error(outcome.host);
        } else {
            fail(outcome.dos_error != 0 ? outcome.dos_error : ERR_GENERAL_FAILURE);
        }
        g_reason = std::move(outcome.reason);
        return -1;
    }
    return outcome.exit_code & 0xFF;
}

const std::string& spawn_reason() { return g_reason; }

void on_untrusted_program(std::function<bool(const Untrusted&)> decide) { g_decide = std::move(decide); }

const Untrusted& spawn_refusal() { return g_refusal; }

const std::string& spawn_note() { return g_note; }

}  // namespace dos
