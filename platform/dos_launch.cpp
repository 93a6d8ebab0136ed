/*
 * Turns a DOS command into a host process and its result into a DOS return value. spawn resolves
 * the program and the current DOS directory to host paths and checks the command tail; the file's
 * first bytes then choose between a direct start through run_native and a DOSBox request. Both
 * routes translate arguments with host_argument. Failures return -1 and leave their cause in the
 * last error, the host error and two module-wide strings, which each spawn clears first.
 */
#include "dos_launch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "console.h"
#include "dos_drives.h"
#include "dos_path.h"
#include "dosbox.h"
#include "host_fs.h"
#include "host_process.h"

namespace dos {

namespace {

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
    // host_path sets the last error even for an argument that merely names nothing, which is no
    // failure here.
    int saved = last_error();
    std::string host = host_path(arg);
    if (host.empty() && host_error().err != 0) {
        *failed = true;
        return {};
    }
    set_last_error(saved);
    return host;
}

// The first bytes of a program file (fewer when it is shorter), or false
// with the host's reason set when it cannot be read.
bool read_magic(const std::string& file, std::string* magic) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) {
        set_host_error(errno, file);
        return false;
    }
    char buf[4] = {};
    int err = 0;
    const std::size_t n = host_fs::read_bytes(f, buf, sizeof buf, &err);
    std::fclose(f);
    if (err != 0) {
        set_host_error(err, file);
        return false;
    }
    // Assigning with the length keeps zero bytes and lets a short file give a short string.
    magic->assign(buf, n);
    return true;
}

std::string g_reason;  // see spawn_reason
std::string g_note;    // see spawn_note

// Only for the layer's own errors, since set_last_error drops the host's reason.
int fail(int error) {
    set_last_error(error);
    return -1;
}

int run_native(const std::string& program, const std::string& host, const std::string& folder,
               const std::vector<std::string>& argv) {
    std::vector<std::string> args{program};
    for (std::size_t i = 1; i < argv.size(); ++i) {
        bool failed = false;
        std::string converted = host_argument(argv[i], &failed);
        if (failed) return -1;
        args.push_back(converted.empty() ? argv[i] : converted);
    }
    int spawn_errno = 0;
    int status = host_process::run(host, args, folder, false, &spawn_errno);
    if (status == -1) {
        set_host_error(spawn_errno != 0 ? spawn_errno : errno, host);
        return -1;
    }
    // Signal 11 gives 0x10B, while a plain exit with code 3 gives 3.
    if (WIFSIGNALED(status)) return 0x100 | (WTERMSIG(status) & 0xFF);
    return WEXITSTATUS(status) & 0xFF;
}

}  // namespace

int spawn(const std::string& program, const std::vector<std::string>& argv) {
    g_reason.clear();
    g_note.clear();
    console::flush_output();
    // Earlier output has to leave the buffers before the child writes to the same terminal.
    std::fflush(nullptr);

    int saved = last_error();
    std::string host = host_path(program);
    // A host refusal keeps its own number; any other failed lookup (3 or 15) is reported as 2
    // below.
    if (host.empty() && host_error().err != 0) return -1;
    struct stat st;
    if (host.empty()) return fail(ERR_FILE_NOT_FOUND);
    if (::stat(host.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return fail(ERR_FILE_NOT_FOUND);
        set_host_error(errno, host);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) return fail(ERR_FILE_NOT_FOUND);
    std::size_t tail = 0;
    // Counted on the DOS arguments, before host paths lengthen them: "-file" and "A.WAD" make 6 +
    // 6 = 12.
    for (std::size_t i = 1; i < argv.size(); ++i) tail += 1 + argv[i].size();
    if (tail > MAX_COMMAND_TAIL) return fail(ERR_NO_MEMORY);

    int drive = getdisk();
    std::string cwd = getcurdir();
    std::string folder = host_path(on_drive(static_cast<char>('A' + drive), cwd));
    if (folder.empty()) return host_error().err != 0 ? -1 : fail(ERR_PATH_NOT_FOUND);
    // Undoes what the successful lookups may have left in the last error.
    set_last_error(saved);

    std::string magic;
    if (!read_magic(host, &magic)) return -1;
    // The literal is split because 'E' would otherwise be read as another hex digit of \x7f. A
    // file shorter than a signature simply compares unequal.
    if (magic.compare(0, 4, "\x7f" "ELF") == 0 || magic.compare(0, 2, "#!") == 0) {
        if (::access(host.c_str(), X_OK) != 0) return fail(ERR_ACCESS_DENIED);
        return run_native(program, host, folder, argv);
    }
    if (!dosbox::is_dos_program(host)) return fail(ERR_BAD_FORMAT);

    dosbox::Request request;
    request.drive = static_cast<char>('A' + drive);
    request.drive_root = drive_root(drive);
    request.cwd = cwd;
    request.program = program;
    request.program_host_path = host;
    for (std::size_t i = 1; i < argv.size(); ++i) {
        bool failed = false;
        // Both lists grow together, so an index means the same argument in each; a host entry is
        // "" when there is nothing to translate.
        request.args.push_back(argv[i]);
        request.host_args.push_back(host_argument(argv[i], &failed));
        if (failed) return -1;
    }
    dosbox::Outcome outcome = dosbox::run(request);
    // Taken before the result is examined, so the note survives success and failure alike.
    g_note = std::move(outcome.note);
    if (outcome.exit_code < 0) {
        if (outcome.host_errno != 0) {
            set_host_error(outcome.host_errno, outcome.host_path);
        } else {
            fail(outcome.dos_error != 0 ? outcome.dos_error : ERR_GENERAL_FAILURE);
        }
        g_reason = std::move(outcome.reason);
        return -1;
    }
    // The high byte stays clear here; only run_native reports a signal.
    return outcome.exit_code & 0xFF;
}

const std::string& spawn_reason() { return g_reason; }

std::string untrusted_program(const std::string& program) {
    const int saved = last_error();
    const std::string host = host_path(program);
    set_last_error(saved);
    struct stat st;
    // Flag 0 follows symbolic links, so the answer concerns the target file.
    if (host.empty() || ::fstatat(AT_FDCWD, host.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode)) return {};
    return host_fs::others_may_change(st);
}

const std::string& spawn_note() { return g_note; }

}  // namespace dos
