// MS-DOS programs under DOSBox.
//
// DOSBox always exits with 0 and runs every command through its own shell,
// so the program is run from a small batch file that writes its ERRORLEVEL to
// a result file. Batch, result file and any links live in a fresh temporary
// folder mounted as a spare drive, never in the user's folders.
#include "dosbox.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>

#include "dos_drives.h"
#include "dos_path.h"
#include "host_fs.h"
#include "host_process.h"
#include "host_text.h"

namespace dosbox {

namespace {

const char* const BATCH_NAME = "~TWRUN.BAT";
const char* const RESULT_NAME = "~TWRES.TXT";
// The result file's words besides an exit code: as made (DOSBox never got
// to the program), the program started, the program not found.
const char* const READY = "READY";
const char* const STARTED = "RUN";
const char* const MISSING = "MISSING";
const char* const FOLDER_PREFIX = "tarnwick-dosbox-";

std::string dosbox_command() {
    const char* env = std::getenv("TARNWICK_DOSBOX");
    return env && *env ? env : "dosbox";
}

// Characters that DOSBox's command line takes literally in a mount path.
bool plain_host_path(const std::string& path) {
    for (char c : path) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  std::strchr("/._-+", c) != nullptr;
        if (!ok || c == '\0') return false;
    }
    return !path.empty();
}

std::string temp_base() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp && plain_host_path(tmp) ? tmp : "/tmp";
}

int g_remove_error = 0;  // the first failure of the removal under way

int remove_entry(const char* path, const struct stat*, int, struct FTW*) {
    if (std::remove(path) != 0 && errno != ENOENT && g_remove_error == 0) g_remove_error = errno;
    return 0;
}

// Removes the folder and what is in it; links are removed, never followed.
// Tried twice; 0 once it is gone, else the errno of the first failure.
int remove_tree(const std::string& path) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        g_remove_error = 0;
        if (nftw(path.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS) != 0 && errno != ENOENT &&
            g_remove_error == 0) {
            g_remove_error = errno;
        }
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) return 0;
        if (g_remove_error == 0) g_remove_error = errno != 0 ? errno : EIO;
    }
    return g_remove_error;
}

// Folders of earlier runs whose process is gone (killed, or ended without
// removing them): ours, real folders, not links. A process that still runs
// keeps its folder; one whose number is ours is an earlier run of this one.
void remove_stale_runs(const std::string& base) {
    DIR* dir = ::opendir(base.c_str());
    if (!dir) return;
    std::vector<std::string> stale;
    const std::size_t prefix = std::strlen(FOLDER_PREFIX);
    while (const struct dirent* e = ::readdir(dir)) {
        const char* name = e->d_name;
        if (std::strncmp(name, FOLDER_PREFIX, prefix) != 0) continue;
        char* end = nullptr;
        errno = 0;
        const long pid = std::strtol(name + prefix, &end, 10);
        if (end == name + prefix || *end != '-' || std::strlen(end + 1) != 6 || pid <= 0 || errno != 0) continue;
        if (pid != ::getpid() && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)) continue;
        stale.push_back(base + "/" + name);
    }
    ::closedir(dir);
    for (const std::string& path : stale) {
        struct stat st;
        if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()) remove_tree(path);
    }
}

// The folder of the run in progress (see run_folder): a plain pointer, so
// that it is set before any constructor runs.
const char* g_run_folder = "";

std::vector<std::string> split(std::string_view text, const char* separators) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : text) {
        if (std::strchr(separators, c)) {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(part);
    return parts;
}

bool plain_dos_name(const std::string& name) {
    return name != "." && name != ".." && dos::is_valid_83(name);
}

// A plain name that DOSBox, reading it in a host folder, cannot take for
// something else: no device (CON.WAD opens the console) and nothing like an
// alias (MAP~1.WAD may be DOSBox's own name for a sibling).
bool trusted_dos_name(const std::string& name) {
    return plain_dos_name(name) && !dos::is_device_name(name) && name.find('~') == std::string::npos;
}

// A name for a link on the spare drive: a device name gets a '~' in front
// ("CON.WAD" becomes "~CON.WAD"), so the program opens the file.
std::string link_name(const std::string& dos_name) {
    if (!dos::is_device_name(dos_name)) return dos_name;
    const std::size_t dot = dos_name.find('.');
    std::string base = ("~" + dos_name.substr(0, dot)).substr(0, 8);
    return dot == std::string::npos ? base : base + dos_name.substr(dot);
}


// The host file's path below the current drive's root, split in its parts;
// false when it is not under it.
bool parts_below_root(const Request& request, const std::string& host, std::vector<std::string>* parts) {
    std::string root = request.drive_root;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    std::string prefix = root == "/" ? root : root + "/";
    if (root.empty() || host.compare(0, prefix.size(), prefix) != 0) return false;
    *parts = split(host.substr(prefix.size()), "/");
    return true;
}

// True when DOSBox, with the current drive mounted on its folder, finds the
// host file through the path as written: same drive, every part a plain 8.3
// name equal (ignoring case) to the host name it stands for, none it could
// take for another file. Our aliases for long names need not be DOSBox's.
bool dosbox_reaches(const Request& request, const std::string& arg, const std::string& host, const HostFile& file) {
    const char drive = dos::drive_of(arg);
    if ((drive != '\0' && drive != request.drive) || file.case_twin) return false;
    std::vector<std::string> host_parts;
    if (!parts_below_root(request, host, &host_parts)) return false;
    std::vector<std::string> dos_parts = split(dos::after_drive(arg), "\\/");
    if (host_parts.size() != dos_parts.size()) return false;
    for (std::size_t i = 0; i < host_parts.size(); ++i) {
        if (!trusted_dos_name(host_parts[i]) || !trusted_dos_name(dos_parts[i])) return false;
        if (dos::to_upper(host_parts[i]) != dos::to_upper(dos_parts[i])) return false;
    }
    return true;
}

// The DOS name the host file goes by in its folder.
std::string dos_name_of(const Host& host, const std::string& path) {
    auto it = host.files.find(path);
    if (it != host.files.end() && !it->second.dos_name.empty()) return it->second.dos_name;
    std::string name = path.substr(path.rfind('/') + 1);
    return plain_dos_name(name) ? dos::to_upper(name) : "FILE";
}

const HostFile& file_of(const Host& host, const std::string& path) {
    static const HostFile none;
    auto it = host.files.find(path);
    return it == host.files.end() ? none : it->second;
}

// The spare drive: links to files DOSBox could not name as the caller did,
// planned in a fresh folder, so what is there is only what was planned.
class SpareDrive {
public:
    SpareDrive(const Host& host, std::string folder, char letter, std::vector<Link>* links)
        : host_(host), folder_(std::move(folder)), letter_(letter), links_(links) {}

    // Plans a link to the host file and returns the DOS path it has there.
    // The path keeps the caller's folders where they are plain 8.3 names
    // ("C:\DOOM\ADDONS\EVITER~1.WAD" becomes "Y:\DOOM\ADDONS\EVITER~1.WAD"),
    // so the program sees nearly the text it was given; where that cannot be
    // (a part no plain name or a device, the batch's own names, the place
    // taken), it goes in a numbered folder under the file's DOS name.
    std::string link(const std::string& dos_path, const std::string& target) {
        std::vector<std::string> parts = split(dos::after_drive(dos_path), "\\/");
        bool plain = !parts.empty();
        for (std::string& p : parts) {
            plain = plain && plain_dos_name(p) && !dos::is_device_name(p);
            p = dos::to_upper(p);
        }
        if (plain && (parts[0] == BATCH_NAME || parts[0] == RESULT_NAME)) plain = false;
        if (plain) {
            std::string result = place(parts, target);
            if (!result.empty()) return result;
        }
        // A fresh numbered folder is free unless a link of that name stands
        // at the top; the next number then is.
        const std::string name = link_name(dos_name_of(host_, target));
        for (;;) {
            std::string result = place({"~TW" + std::to_string(++fallbacks_), name}, target);
            if (!result.empty()) return result;
        }
    }

private:
    // A link fits where no link stands on its way and nothing stands in its
    // place, unless that is a link to the same file (which is used again).
    std::string place(const std::vector<std::string>& parts, const std::string& target) {
        std::string rel;
        std::vector<std::string> dirs;
        for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
            rel += (i ? "/" : "") + parts[i];
            if (links_to_.count(rel)) return {};
            dirs.push_back(rel);
        }
        rel += (rel.empty() ? "" : "/") + parts.back();
        std::string from_root;
        for (const std::string& p : parts) from_root += (from_root.empty() ? "" : "\\") + p;
        const std::string dos = dos::on_drive(letter_, from_root);
        auto existing = links_to_.find(rel);
        if (existing != links_to_.end()) return existing->second == target ? dos : std::string();
        if (dirs_.count(rel)) return {};
        dirs_.insert(dirs.begin(), dirs.end());
        links_to_[rel] = target;
        links_->push_back({dos, folder_ + "/" + rel, target});
        return dos;
    }

    const Host& host_;
    std::string folder_;
    char letter_;
    std::vector<Link>* links_;
    std::map<std::string, std::string> links_to_;  // by path in the folder: the file it leads to
    std::set<std::string> dirs_;                   // folders on the way to links
    int fallbacks_ = 0;
};

// DOSBox's shell acts on <, > and | outside double quotes, and a line end
// would split the batch line: a tail holding them cannot reach the program
// as given.
bool shell_safe(const std::string& tail) {
    bool quoted = false;
    for (char c : tail) {
        unsigned char b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) return false;
        if (c == '"') quoted = !quoted;
        if (!quoted && (c == '<' || c == '>' || c == '|')) return false;
    }
    return true;
}

// A batch line's text: '%' would start a batch variable.
std::string batch_text(const std::string& text) {
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '%') out += '%';
    }
    return out;
}

std::string batch_file(const Request& request, const std::string& program, const std::string& tail,
                       char spare) {
    std::string result = dos::on_drive(spare, RESULT_NAME);
    std::ostringstream b;
    b << "@ECHO OFF\r\n";
    b << request.drive << ":\r\n";
    b << "CD \\" << batch_text(request.cwd) << "\r\n";
    b << "IF NOT EXIST " << batch_text(program) << " GOTO NOPROG\r\n";
    b << "ECHO " << STARTED << ">" << result << "\r\n";
    b << batch_text(program) << batch_text(tail) << "\r\n";
    // IF ERRORLEVEL n holds for every level of n and above, so test from the
    // top. Each ECHO stands alone after its label: DOSBox opens a line's
    // redirection even when an IF on that line is false.
    for (int n = 255; n >= 1; --n) b << "IF ERRORLEVEL " << n << " GOTO L" << n << "\r\n";
    b << "ECHO 0>" << result << "\r\n";
    b << "GOTO END\r\n";
    for (int n = 255; n >= 1; --n) {
        b << ":L" << n << "\r\n";
        b << "ECHO " << n << ">" << result << "\r\n";
        b << "GOTO END\r\n";
    }
    b << ":NOPROG\r\n";
    b << "ECHO " << MISSING << ">" << result << "\r\n";
    b << ":END\r\n";
    return b.str();
}

// A host call that failed: its errno and path.
struct HostFailure {
    int error = 0;
    std::string path;
};

bool failed_at(const std::string& path, HostFailure* why) {
    why->error = errno != 0 ? errno : EIO;
    why->path = path;
    return false;
}

bool make_dirs_to(const std::string& base, const std::string& file, HostFailure* why) {
    for (std::size_t at = file.find('/', base.size() + 1); at != std::string::npos; at = file.find('/', at + 1)) {
        const std::string dir = file.substr(0, at);
        if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return failed_at(dir, why);
    }
    return true;
}

// A new file with exactly `content`; its close is checked too, as a full
// disk may only show there.
bool write_file(const std::string& path, const std::string& content, HostFailure* why) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return failed_at(path, why);
    for (std::size_t done = 0; done < content.size();) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            failed_at(path, why);
            ::close(fd);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0 && errno != EINTR) return failed_at(path, why);
    return true;
}

// Makes the plan's mounts, links and batch file in the run's folder, and the
// result file as it stands before DOSBox runs: the room the batch's last
// write needs is taken now, when a full disk can still stop the run.
bool make(const Plan& plan, HostFailure* why) {
    for (const Mount& m : plan.mounts) {
        bool made = m.link_to.empty() ? ::mkdir(m.folder.c_str(), 0700) == 0
                                      : ::symlink(m.link_to.c_str(), m.folder.c_str()) == 0;
        if (!made) return failed_at(m.folder, why);
    }
    const std::string& spare_folder = plan.mounts.back().folder;
    for (const Link& l : plan.links) {
        if (!make_dirs_to(spare_folder, l.file, why)) return false;
        if (::symlink(l.target.c_str(), l.file.c_str()) != 0) return failed_at(l.file, why);
    }
    return write_file(plan.batch_file, plan.batch, why) &&
           write_file(plan.result_file, std::string(READY) + "\r\n", why);
}

// The result file's text; false with *why set when it cannot be read.
bool read_result(const std::string& path, std::string* text, HostFailure* why) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return failed_at(path, why);
    char buf[64];
    int err = 0;
    const std::size_t n = host_fs::read_bytes(f, buf, sizeof buf, &err);
    std::fclose(f);
    if (err != 0) {
        errno = err;
        return failed_at(path, why);
    }
    text->assign(buf, n);
    return true;
}

Outcome failure(int dos_error, std::string reason = {}) { return {-1, dos_error, std::move(reason), 0, {}, {}}; }

Outcome host_failure(const HostFailure& why, std::string reason = {}) {
    return {-1, dos::error_from_errno(why.error), std::move(reason), why.error, why.path, {}};
}

}  // namespace

namespace {

// True when `name` is in the listing of `folder` and another entry there has
// the same name when case is ignored; false with host->error set when the
// folder cannot be listed.
bool has_case_twin(const std::string& folder, const std::string& name, Host* host) {
    host_fs::Failure why;
    std::shared_ptr<const host_fs::Listing> listing = host_fs::cached_list(folder, &why);
    if (!listing) {
        host->error = why.error != 0 ? why.error : EIO;
        host->error_path = why.path.empty() ? folder : why.path;
        return false;
    }
    const std::string upper = dos::to_upper(name);
    for (const host_fs::Name& e : listing->names()) {
        if (e.host_name != name && dos::to_upper(e.host_name) == upper) return true;
    }
    return false;
}

std::string parent_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

}  // namespace

Host look_up(const Request& request, const std::string& folder) {
    Host host;
    host.command = dosbox_command();
    host.folder = folder;
    std::vector<std::string> paths = request.host_args;
    paths.push_back(request.program_host_path);
    for (const std::string& path : paths) {
        if (path.empty() || host.files.count(path)) continue;
        HostFile& file = host.files[path];
        struct stat st;
        if (::stat(path.c_str(), &st) != 0) {
            // Only a file that is not there is no file; any other failure
            // leaves the plan without an answer.
            if (errno == ENOENT || errno == ENOTDIR) continue;
            host.error = errno;
            host.error_path = path;
            return host;
        }
        file.regular = S_ISREG(st.st_mode);
        if (!file.regular) continue;
        host_fs::Failure why;
        std::shared_ptr<const host_fs::Listing> listing = host_fs::cached_list(parent_of(path), &why);
        if (!listing) {
            host.error = why.error != 0 ? why.error : EIO;
            host.error_path = why.path.empty() ? parent_of(path) : why.path;
            return host;
        }
        if (const host_fs::Name* e = listing->find_host(path.substr(path.rfind('/') + 1))) file.dos_name = e->dos_name;
        std::vector<std::string> parts;
        if (!parts_below_root(request, path, &parts)) continue;
        std::string at = path;
        for (std::size_t i = parts.size(); i-- > 0 && !file.case_twin;) {
            file.case_twin = has_case_twin(parent_of(at), parts[i], &host);
            if (host.error != 0) return host;
            at = parent_of(at);
        }
    }
    return host;
}

Plan plan(const Request& request, const Host& host) {
    Plan plan;
    auto failed = [&plan](int error) {
        plan.dos_error = error;
        return plan;
    };
    // What the host could not tell may be a file DOSBox finds another one for.
    if (host.error != 0) return failed(dos::error_from_errno(host.error));
    plan.spare = request.drive == 'Y' ? 'X' : 'Y';
    const std::string spare_folder = host.folder + "/spare";
    plan.mounts = {{request.drive, host.folder + "/drive", request.drive_root}, {plan.spare, spare_folder, ""}};
    plan.batch_file = spare_folder + "/" + BATCH_NAME;
    plan.result_file = spare_folder + "/" + RESULT_NAME;
    SpareDrive links(host, spare_folder, plan.spare, &plan.links);

    // The program is named from the current directory; a long host name is
    // run through a link on the spare drive (the current directory stays).
    plan.program = request.program;
    std::string program_name = request.program_host_path.substr(request.program_host_path.rfind('/') + 1);
    bool plain_program = request.program.find_first_of("\\/:") == std::string::npos &&
                         trusted_dos_name(program_name) && !file_of(host, request.program_host_path).case_twin &&
                         dos::to_upper(program_name) == dos::to_upper(request.program);
    if (!plain_program) {
        plan.program = links.link("\\~PROG\\" + link_name(dos_name_of(host, request.program_host_path)),
                                  request.program_host_path);
    }

    // Path arguments DOSBox would not find as written are linked in.
    for (std::size_t i = 0; i < request.args.size(); ++i) {
        std::string arg = request.args[i];
        std::string target = i < request.host_args.size() ? request.host_args[i] : std::string();
        if (!target.empty() && file_of(host, target).regular &&
            !dosbox_reaches(request, arg, target, file_of(host, target))) {
            arg = links.link(arg, target);
        }
        plan.tail += " " + arg;
    }
    if (plan.tail.size() > dos::MAX_COMMAND_TAIL) return failed(dos::ERR_NO_MEMORY);
    if (!shell_safe(plan.tail)) {
        plan.reason = "DOSBox cannot pass this command tail on unchanged:" + host_text::quoted(plan.tail);
        return failed(dos::ERR_INVALID_PARAMETER);
    }
    plan.batch = batch_file(request, plan.program, plan.tail, plan.spare);

    plan.command = {host.command, "-noconsole"};
    for (const Mount& m : plan.mounts) {
        std::string d(1, m.drive);
        plan.command.insert(plan.command.end(), {"-c", "MOUNT -U " + d, "-c", "MOUNT " + d + " \"" + m.folder + "\""});
    }
    // Without CALL the batch file would replace the command line and the
    // closing EXIT would never run.
    plan.command.insert(plan.command.end(),
                        {"-c", "CALL " + dos::on_drive(plan.spare, BATCH_NAME), "-c", "EXIT"});
    return plan;
}

Outcome outcome(const Request& request, const Plan& plan, const std::string& result) {
    // The first word, as a stream reads it.
    std::size_t start = 0;
    while (start < result.size() && std::isspace(static_cast<unsigned char>(result[start]))) ++start;
    std::size_t end = start;
    while (end < result.size() && !std::isspace(static_cast<unsigned char>(result[end]))) ++end;
    const std::string word = result.substr(start, end - start);
    if (word == MISSING) {
        // Found on the host but not inside DOSBox: a long folder name whose
        // DOSBox alias differs from ours.
        return failure(dos::ERR_FILE_NOT_FOUND, "DOSBox does not find " + plan.program + " in " +
                                                    dos::on_drive(request.drive, request.cwd));
    }
    if (!word.empty() && word.size() <= 3 && word.find_first_not_of("0123456789") == std::string::npos) {
        return {std::stoi(word) & 0xFF, 0, {}, 0, {}, {}};
    }
    if (word == READY) return failure(dos::ERR_GENERAL_FAILURE, "DOSBox ended before " + request.program + " did");
    // The program may have run: what it returned is not known, and is not
    // to be taken for a program that never ran.
    const std::string lost = request.program + " was started, but its exit code could not be read back: ";
    if (word == STARTED) {
        return failure(dos::ERR_GENERAL_FAILURE, lost + "DOSBox ended before it did, or could not write " +
                                                     host_text::quoted(plan.result_file));
    }
    if (word.empty()) {
        return failure(dos::ERR_GENERAL_FAILURE,
                       lost + "DOSBox left " + host_text::quoted(plan.result_file) + " empty (a full disk?)");
    }
    return failure(dos::ERR_GENERAL_FAILURE, lost + host_text::quoted(plan.result_file) + " holds no exit code");
}

namespace {

Outcome run_in(const Request& request, const std::string& folder) {
    const Host host = look_up(request, folder);
    if (host.error != 0) return host_failure({host.error, host.error_path});
    const Plan p = plan(request, host);
    if (p.dos_error != 0) return failure(p.dos_error, p.reason);
    HostFailure why;
    if (!make(p, &why)) return host_failure(why, "DOSBox's temporary folder could not be filled");

    std::fflush(nullptr);
    int spawn_errno = 0;
    int status = host_process::run(p.command[0], p.command, "", true, &spawn_errno, true);
    if (status == -1 && spawn_errno != 0) {
        return failure(dos::ERR_FILE_NOT_FOUND, "cannot start DOSBox (" + host_text::quoted(p.command[0]) + ": " +
                                                    std::strerror(spawn_errno) +
                                                    "); install the Debian package dosbox, or name its command "
                                                    "in TARNWICK_DOSBOX");
    }
    if (status == -1) {
        return failure(dos::ERR_GENERAL_FAILURE, std::string("waiting for DOSBox failed (") + std::strerror(errno) +
                                                     "): it was stopped, and " + request.program +
                                                     "'s exit code is not known");
    }
    std::string result;
    if (!read_result(p.result_file, &result, &why)) {
        return host_failure(why, request.program + " ran, but its exit code could not be read back");
    }
    return outcome(request, p, result);
}

}  // namespace

Outcome run(const Request& request) {
    const std::string base = temp_base();
    remove_stale_runs(base);
    std::string folder = base + "/" + FOLDER_PREFIX + std::to_string(::getpid()) + "-XXXXXX";
    if (!mkdtemp(folder.data())) {
        return host_failure({errno, folder}, "DOSBox's temporary folder could not be made");
    }
    g_run_folder = folder.c_str();
    Outcome result = run_in(request, folder);
    if (int err = remove_tree(folder)) {
        result.note = "DOSBox's temporary folder " + host_text::quoted(folder) + " could not be removed (" +
                      std::strerror(err) + "); the next DOSBox run removes it";
    }
    g_run_folder = "";
    return result;
}

const char* run_folder() { return g_run_folder; }

}  // namespace dosbox
