// MS-DOS programs under DOSBox.
//
// DOSBox always exits with 0 and runs every command through its own shell,
// so the program is run from a small batch file that writes its ERRORLEVEL to
// a result file. Batch, result file and any links live in a fresh temporary
// folder mounted as a spare drive, never in the user's folders. The current
// drive is mounted through a link in that folder, so no user-chosen folder
// name ever appears on DOSBox's command line.
#include "dosbox.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "dos_launch.h"
#include "dos_path.h"
#include "host_fs.h"

namespace dosbox {

namespace {

// DOS error numbers given back by run().
constexpr int ERR_FILE_NOT_FOUND = 2;
constexpr int ERR_NO_MEMORY = 8;  // command tail too long
constexpr int ERR_GENERAL_FAILURE = 31;
constexpr int ERR_INVALID_PARAMETER = 87;

constexpr std::size_t MAX_TAIL = 126;

const char* const BATCH_NAME = "~TWRUN.BAT";
const char* const RESULT_NAME = "~TWRES.TXT";
const char* const MISSING = "MISSING";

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

std::string make_temp_folder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp && plain_host_path(tmp) ? tmp : "/tmp";
    std::string templ = base + "/tarnwick-dosbox-XXXXXX";
    if (!mkdtemp(templ.data())) return {};
    return templ;
}

int remove_entry(const char* path, const struct stat*, int, struct FTW*) {
    std::remove(path);
    return 0;
}

// Removes the folder and what was made in it; links are removed, never followed.
struct TempFolder {
    std::string path;
    ~TempFolder() {
        if (!path.empty()) nftw(path.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
    }
};

std::vector<std::string> split(const std::string& text, const char* separators) {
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

std::string drive_letter_of(const std::string& arg, char current) {
    if (arg.size() >= 2 && arg[1] == ':') return std::string(1, static_cast<char>(arg[0] & ~0x20));
    return std::string(1, current);
}

std::string without_drive(const std::string& arg) {
    return arg.size() >= 2 && arg[1] == ':' ? arg.substr(2) : arg;
}

// True when DOSBox, with the current drive mounted on its folder, finds the
// host file through the path as written: same drive, and every part a plain
// 8.3 name equal (ignoring case) to the host name it stands for. Our aliases
// for long names need not be DOSBox's.
bool dosbox_reaches(const Request& request, const std::string& arg, const std::string& host) {
    if (drive_letter_of(arg, request.drive)[0] != request.drive) return false;
    std::string root = request.drive_root;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    std::string prefix = root == "/" ? root : root + "/";
    if (host.compare(0, prefix.size(), prefix) != 0) return false;
    std::vector<std::string> host_parts = split(host.substr(prefix.size()), "/");
    std::vector<std::string> dos_parts = split(without_drive(arg), "\\/");
    if (host_parts.size() != dos_parts.size()) return false;
    for (std::size_t i = 0; i < host_parts.size(); ++i) {
        if (!plain_dos_name(host_parts[i]) || !plain_dos_name(dos_parts[i])) return false;
        if (dos::to_upper(host_parts[i]) != dos::to_upper(dos_parts[i])) return false;
    }
    return true;
}

// The DOS name the host file goes by in its folder.
std::string dos_name_of(const std::string& host) {
    std::size_t slash = host.rfind('/');
    std::string folder = slash == 0 ? "/" : host.substr(0, slash);
    std::string name = host.substr(slash + 1);
    std::shared_ptr<const host_fs::Listing> listing = host_fs::cached_list(folder);
    if (const host_fs::Name* e = listing ? listing->find_host(name) : nullptr) return e->dos_name;
    return plain_dos_name(name) ? dos::to_upper(name) : "FILE";
}

bool is_regular_file(const std::string& host) {
    struct stat st;
    return ::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool exists_no_follow(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

bool make_dirs(const std::string& base, const std::vector<std::string>& parts) {
    std::string path = base;
    for (const std::string& p : parts) {
        path += "/" + p;
        if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

// The spare drive: links to files DOSBox could not name as the caller did.
class SpareDrive {
public:
    SpareDrive(std::string folder, char letter) : folder_(std::move(folder)), letter_(letter) {}

    // Links the host file in and returns the DOS path it has there, "" on
    // failure. The path keeps the caller's folders where they are plain 8.3
    // names ("C:\DOOM\ADDONS\EVITER~1.WAD" becomes "Y:\DOOM\ADDONS\EVITER~1.WAD"),
    // so the program sees nearly the text it was given.
    std::string link(const std::string& dos_path, const std::string& host) {
        std::vector<std::string> parts = split(without_drive(dos_path), "\\/");
        bool plain = !parts.empty();
        for (std::string& p : parts) {
            plain = plain && plain_dos_name(p);
            p = dos::to_upper(p);
        }
        if (plain && parts.size() == 1 && (parts[0] == BATCH_NAME || parts[0] == RESULT_NAME)) plain = false;
        if (plain) {
            std::string result = place(parts, host);
            if (!result.empty()) return result;
        }
        return place({"~TW" + std::to_string(++fallbacks_), dos_name_of(host)}, host);
    }

private:
    std::string place(const std::vector<std::string>& parts, const std::string& host) {
        std::vector<std::string> dirs(parts.begin(), parts.end() - 1);
        if (!make_dirs(folder_, dirs)) return {};
        std::string target = folder_;
        std::string dos = std::string(1, letter_) + ":";
        for (const std::string& p : parts) {
            target += "/" + p;
            dos += "\\" + p;
        }
        if (exists_no_follow(target)) {
            char existing[4096];
            ssize_t n = ::readlink(target.c_str(), existing, sizeof existing);
            return n > 0 && std::string(existing, static_cast<std::size_t>(n)) == host ? dos : std::string();
        }
        return ::symlink(host.c_str(), target.c_str()) == 0 ? dos : std::string();
    }

    std::string folder_;
    char letter_;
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
    std::string result = std::string(1, spare) + ":\\" + RESULT_NAME;
    std::ostringstream b;
    b << "@ECHO OFF\r\n";
    b << request.drive << ":\r\n";
    b << "CD \\" << batch_text(request.cwd) << "\r\n";
    b << "IF NOT EXIST " << batch_text(program) << " GOTO NOPROG\r\n";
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

bool write_file(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
    return static_cast<bool>(out);
}

int fail(int* dos_error, int error) {
    if (dos_error) *dos_error = error;
    return -1;
}

}  // namespace

bool is_dos_program(const std::string& host_path) {
    std::size_t slash = host_path.rfind('/');
    std::string name = dos::to_upper(slash == std::string::npos ? host_path : host_path.substr(slash + 1));
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".COM") == 0) return true;
    std::FILE* f = std::fopen(host_path.c_str(), "rb");
    if (!f) return false;
    char mz[2] = {0, 0};
    bool dos = std::fread(mz, 1, 2, f) == 2 && mz[0] == 'M' && mz[1] == 'Z';
    std::fclose(f);
    return dos;
}

Plan prepare(const Request& request, const std::string& folder) {
    Plan plan;
    auto failed = [&plan](int error) {
        plan.dos_error = error;
        return plan;
    };
    plan.spare = request.drive == 'Y' ? 'X' : 'Y';
    plan.spare_folder = folder + "/spare";
    std::string drive_link = folder + "/drive";
    if (::mkdir(plan.spare_folder.c_str(), 0700) != 0 ||
        ::symlink(request.drive_root.c_str(), drive_link.c_str()) != 0) {
        return failed(ERR_GENERAL_FAILURE);
    }
    SpareDrive links(plan.spare_folder, plan.spare);

    // The program is named from the current directory; a long host name is
    // run through a link on the spare drive (the current directory stays).
    plan.program = request.program;
    std::string program_name = request.program_host_path.substr(request.program_host_path.rfind('/') + 1);
    bool plain_program = request.program.find_first_of("\\/:") == std::string::npos &&
                         plain_dos_name(program_name) &&
                         dos::to_upper(program_name) == dos::to_upper(request.program);
    if (!plain_program) {
        plan.program = links.link("\\~PROG\\" + dos_name_of(request.program_host_path), request.program_host_path);
        if (plan.program.empty()) return failed(ERR_GENERAL_FAILURE);
    }

    // Path arguments DOSBox would not find as written are linked in.
    for (std::size_t i = 0; i < request.args.size(); ++i) {
        std::string arg = request.args[i];
        std::string host = i < request.host_args.size() ? request.host_args[i] : std::string();
        if (!host.empty() && is_regular_file(host) && !dosbox_reaches(request, arg, host)) {
            std::string linked = links.link(arg, host);
            if (!linked.empty()) arg = linked;
        }
        plan.tail += " " + arg;
    }
    if (plan.tail.size() > MAX_TAIL) return failed(ERR_NO_MEMORY);
    if (!shell_safe(plan.tail)) {
        plan.message = "DOSBox cannot pass this command tail on unchanged:" + plan.tail;
        return failed(ERR_INVALID_PARAMETER);
    }

    plan.batch = batch_file(request, plan.program, plan.tail, plan.spare);
    if (!write_file(plan.spare_folder + "/" + BATCH_NAME, plan.batch)) return failed(ERR_GENERAL_FAILURE);

    std::string d(1, request.drive), s(1, plan.spare);
    plan.command = {
        dosbox_command(),
        "-noconsole",
        "-c", "MOUNT -U " + d,
        "-c", "MOUNT " + d + " \"" + drive_link + "\"",
        "-c", "MOUNT -U " + s,
        "-c", "MOUNT " + s + " \"" + plan.spare_folder + "\"",
        // Without CALL the batch file would replace the command line and the
        // closing EXIT would never run.
        "-c", "CALL " + s + ":\\" + BATCH_NAME,
        "-c", "EXIT",
    };
    return plan;
}

int run(const Request& request, int* dos_error) {
    TempFolder temp{make_temp_folder()};
    if (temp.path.empty()) return fail(dos_error, ERR_GENERAL_FAILURE);
    const Plan plan = prepare(request, temp.path);
    if (plan.dos_error != 0) {
        if (!plan.message.empty()) std::fprintf(stderr, "The Tarnwick!: %s\n", plan.message.c_str());
        return fail(dos_error, plan.dos_error);
    }
    std::string result_path = plan.spare_folder + "/" + RESULT_NAME;
    const std::string& command = plan.command[0];
    const std::vector<std::string>& args = plan.command;
    std::fflush(nullptr);
    int spawn_errno = 0;
    int status = dos::run_host_process(command, args, "", true, &spawn_errno);
    if (status == -1 && spawn_errno != 0) {
        std::fprintf(stderr,
                     "The Tarnwick!: cannot start DOSBox (%s: %s); install the Debian package dosbox, "
                     "or name its command in TARNWICK_DOSBOX\n",
                     command.c_str(), std::strerror(spawn_errno));
        return fail(dos_error, ERR_FILE_NOT_FOUND);
    }

    std::ifstream in(result_path, std::ios::binary);
    std::string word;
    in >> word;
    if (word == MISSING) {
        // Found on the host but not inside DOSBox: a long folder name whose
        // DOSBox alias differs from ours.
        std::fprintf(stderr, "The Tarnwick!: DOSBox does not find %s in %c:\\%s\n", plan.program.c_str(),
                     request.drive, request.cwd.c_str());
        return fail(dos_error, ERR_FILE_NOT_FOUND);
    }
    if (!word.empty() && word.size() <= 3 && word.find_first_not_of("0123456789") == std::string::npos) {
        return std::stoi(word) & 0xFF;
    }
    std::fprintf(stderr, "The Tarnwick!: DOSBox ended before %s did\n", request.program.c_str());
    return fail(dos_error, ERR_GENERAL_FAILURE);
}

}  // namespace dosbox
