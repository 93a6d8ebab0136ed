// The plan of an MS-DOS program's run under DOSBox, and the reading of its
// result: pure, so every rule is tested without DOSBox or the host.
//
// DOSBox always exits with 0 and runs every command through its own shell,
// so the program is run from a small batch file that writes its ERRORLEVEL to
// a result file. Batch, result file and any links live in the run's own
// folder, mounted as a spare drive, never in the user's folders.
#include "dosbox_plan.h"

#include <cctype>
#include <cstring>
#include <set>
#include <sstream>

#include "dos_drives.h"
#include "dos_machine.h"
#include "dos_path.h"
#include "host_text.h"

namespace dosbox {

namespace {

const char* const BATCH_NAME = "~TWRUN.BAT";
const char* const RESULT_NAME = "~TWRES.TXT";
// The link on the spare drive through which the current folder is entered
// when DOSBox could not enter it as named.
const char* const CWD_LINK = "~CWD";
// The result file's words besides an exit code: as made (DOSBox never got
// to the program), the program started, the program not found.
const char* const READY = "READY";
const char* const STARTED = "RUN";
const char* const MISSING = "MISSING";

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

}  // namespace

bool parts_below_root(const Request& request, const std::string& host, std::vector<std::string>* parts) {
    std::string root = request.drive_root;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    return !root.empty() && dos_machine::below(root, host, parts);
}

namespace {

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

// `cwd`: the folder to enter, a full DOS path ("C:\DOOM").
std::string batch_file(const std::string& cwd, const std::string& program, const std::string& tail, char spare) {
    std::string result = dos::on_drive(spare, RESULT_NAME);
    std::ostringstream b;
    b << "@ECHO OFF\r\n";
    b << cwd[0] << ":\r\n";
    b << "CD \\" << batch_text(cwd.substr(3)) << "\r\n";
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

}  // namespace

Outcome failed_run(int dos_error, std::string reason) { return {-1, dos_error, std::move(reason), {}, {}}; }

Plan plan(const Request& request, const Host& host) {
    Plan plan;
    auto failed = [&plan](int error) {
        plan.dos_error = error;
        return plan;
    };
    // What the host could not tell may be a file DOSBox finds another one for.
    if (host.failure.error != 0) return failed(dos::error_from_errno(host.failure.error));
    plan.spare = request.drive == 'Y' ? 'X' : 'Y';
    const std::string spare_folder = host.folder + "/spare";
    plan.mounts = {{request.drive, host.folder + "/drive", request.drive_root}, {plan.spare, spare_folder, ""}};
    plan.batch_file = spare_folder + "/" + BATCH_NAME;
    plan.result_file = spare_folder + "/" + RESULT_NAME;
    plan.result_as_made = std::string(READY) + "\r\n";
    SpareDrive links(host, spare_folder, plan.spare, &plan.links);

    // The current folder, entered through a link when DOSBox could not
    // enter it as named: the game must start in the very folder the user
    // chose, not in a twin of it or in none.
    plan.cwd = dos::on_drive(request.drive, request.cwd);
    HostFile cwd_folder;
    cwd_folder.case_twin = host.cwd_case_twin;
    if (!request.cwd.empty() && !request.cwd_host_path.empty() &&
        !dosbox_reaches(request, plan.cwd, request.cwd_host_path, cwd_folder)) {
        plan.cwd = links.link(std::string("\\") + CWD_LINK, request.cwd_host_path);
    }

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
    plan.batch = batch_file(plan.cwd, plan.program, plan.tail, plan.spare);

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
        return failed_run(dos::ERR_FILE_NOT_FOUND, "DOSBox does not find " + plan.program + " in " +
                                                       dos::on_drive(request.drive, request.cwd));
    }
    if (!word.empty() && word.size() <= 3 && word.find_first_not_of("0123456789") == std::string::npos) {
        return {std::stoi(word) & 0xFF, 0, {}, {}, {}};
    }
    if (word == READY) return failed_run(dos::ERR_GENERAL_FAILURE, "DOSBox ended before " + request.program + " did");
    // The program may have run: what it returned is not known, and is not
    // to be taken for a program that never ran.
    const std::string lost = request.program + " was started, but its exit code could not be read back: ";
    if (word == STARTED) {
        return failed_run(dos::ERR_GENERAL_FAILURE, lost + "DOSBox ended before it did, or could not write " +
                                                        host_text::quoted(plan.result_file));
    }
    if (word.empty()) {
        return failed_run(dos::ERR_GENERAL_FAILURE,
                          lost + "DOSBox left " + host_text::quoted(plan.result_file) + " empty (a full disk?)");
    }
    return failed_run(dos::ERR_GENERAL_FAILURE, lost + host_text::quoted(plan.result_file) + " holds no exit code");
}

}  // namespace dosbox
