// The DOSBox batch on generated launch requests: the program and every
// argument reach the batch's program line exactly, each either as given or
// as a spare-drive path whose link leads to the host file it named; every
// link lives inside the spare folder, and nothing is made anywhere else.
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "dosbox.h"
#include "fuzz_support.h"

namespace {

std::string root() { return fuzz::scratch_folder() + "/root"; }
std::string run_folder() { return fuzz::scratch_folder() + "/run"; }

// Host files a request may name: on the drive, in a sub-folder, with a long
// name, and outside the drive altogether.
const std::vector<std::string>& host_files() {
    static const std::vector<std::string> files = {
        root() + "/DOOM.EXE",       root() + "/doom.exe",           root() + "/Long program.exe",
        root() + "/MAP.WAD",        root() + "/SUB/X.WAD",          root() + "/SUB/a long add-on.wad",
        root() + "/~TWRUN.BAT",     fuzz::scratch_folder() + "/outside/OUT.WAD",
        fuzz::scratch_folder() + "/outside/Far away.wad",
    };
    return files;
}

std::vector<std::string> walk(const std::string& folder) {
    static std::vector<std::string>* found;
    std::vector<std::string> entries;
    found = &entries;
    nftw(folder.c_str(), [](const char* p, const struct stat* st, int, struct FTW*) {
        found->push_back(std::string(p) + ":" + std::to_string(st->st_mode) + ":" + std::to_string(st->st_size));
        return 0;
    }, 16, FTW_PHYS);
    return entries;
}

int remove_entry(const char* path, const struct stat*, int, struct FTW*) {
    std::remove(path);
    return 0;
}

std::string printable(std::string s) {
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '_';
    return s;
}

// The host file a spare-drive path names, "" when it is none.
std::string spare_file(const dosbox::Plan& plan, const std::string& dos) {
    std::string prefix = std::string(1, plan.spare) + ":\\";
    if (dos.compare(0, prefix.size(), prefix) != 0) return {};
    std::string path = plan.spare_folder;
    std::string part;
    for (std::size_t i = prefix.size(); i <= dos.size(); ++i) {
        if (i == dos.size() || dos[i] == '\\') {
            if (part.empty() || part == "." || part == ".." || part.find('/') != std::string::npos) return {};
            path += "/" + part;
            part.clear();
        } else {
            part += dos[i];
        }
    }
    return path;
}

// True when the link at `path` leads to `host`.
bool links_to(const std::string& path, const std::string& host) {
    char target[4096];
    ssize_t n = path.empty() ? -1 : ::readlink(path.c_str(), target, sizeof target);
    return n > 0 && std::string(target, static_cast<std::size_t>(n)) == host;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    unsetenv("TARNWICK_DOSBOX");
    for (const char* folder : {"/root", "/root/SUB", "/outside"}) {
        ::mkdir((fuzz::scratch_folder() + folder).c_str(), 0700);
    }
    for (const std::string& f : host_files()) fuzz::write_file(f, "MZ");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    dosbox::Request request;
    request.drive = static_cast<char>('A' + in.byte() % 26);
    request.drive_root = root();
    request.cwd = printable(in.text(30));
    request.program = printable(in.text(30));
    request.program_host_path = host_files()[in.byte() % host_files().size()];
    while (!in.empty() && request.args.size() < 12) {
        request.args.push_back(in.text(40));
        std::uint8_t pick = in.byte();
        request.host_args.push_back(pick % 2 == 0 ? std::string() : host_files()[pick / 2 % host_files().size()]);
    }
    // Sometimes fewer host paths than arguments: the rest name none.
    if (in.byte() % 4 == 0 && !request.host_args.empty()) request.host_args.pop_back();

    const std::vector<std::string> before = walk(fuzz::scratch_folder() + "/root");
    const std::vector<std::string> outside_before = walk(fuzz::scratch_folder() + "/outside");
    ::mkdir(run_folder().c_str(), 0700);
    const dosbox::Plan plan = dosbox::prepare(request, run_folder());

    fuzz::check(walk(root()) == before && walk(fuzz::scratch_folder() + "/outside") == outside_before,
                "nothing changes outside the folder");
    std::set<std::string> hosts(request.host_args.begin(), request.host_args.end());
    hosts.insert(request.program_host_path);
    for (const std::string& entry : walk(run_folder())) {
        const std::string path = entry.substr(0, entry.find(':'));
        struct stat st;
        fuzz::check(::lstat(path.c_str(), &st) == 0, "listed entries exist");
        if (path == run_folder() || path == run_folder() + "/spare") continue;
        if (path == run_folder() + "/drive") {
            fuzz::check(links_to(path, request.drive_root), "the drive link leads to the drive");
            continue;
        }
        fuzz::check(path.compare(0, plan.spare_folder.size() + 1, plan.spare_folder + "/") == 0,
                    "made inside the spare folder: " + path);
        if (S_ISLNK(st.st_mode)) {
            char target[4096];
            ssize_t n = ::readlink(path.c_str(), target, sizeof target);
            fuzz::check(n > 0 && hosts.count(std::string(target, static_cast<std::size_t>(n))) == 1,
                        "a link leads to a file of the request: " + path);
        } else if (S_ISREG(st.st_mode)) {
            fuzz::check(path == plan.spare_folder + "/~TWRUN.BAT", "the only file is the batch: " + path);
        } else {
            fuzz::check(S_ISDIR(st.st_mode), "only folders, links and the batch: " + path);
        }
    }

    if (plan.dos_error == 0) {
        fuzz::check(plan.tail.size() <= 126, "the tail fits DOS");
        // The program: as given, or through a link to its file.
        fuzz::check(plan.program == request.program ||
                        links_to(spare_file(plan, plan.program), request.program_host_path),
                    "the program is the one asked for: " + plan.program);
        // The tail: each argument as given, or a link to the file it names.
        std::function<bool(std::size_t, std::size_t)> matches = [&](std::size_t i, std::size_t at) {
            if (i == request.args.size()) return at == plan.tail.size();
            if (at >= plan.tail.size() || plan.tail[at] != ' ') return false;
            const std::string& arg = request.args[i];
            if (plan.tail.compare(at + 1, arg.size(), arg) == 0 && matches(i + 1, at + 1 + arg.size())) return true;
            const std::string host = i < request.host_args.size() ? request.host_args[i] : std::string();
            if (host.empty()) return false;
            std::size_t end = plan.tail.find(' ', at + 1);
            if (end == std::string::npos) end = plan.tail.size();
            return links_to(spare_file(plan, plan.tail.substr(at + 1, end - at - 1)), host) && matches(i + 1, end);
        };
        fuzz::check(matches(0, 0), "the tail keeps every argument:" + plan.tail);
        // The batch runs exactly that line, '%' doubled, on a line of its own.
        const auto count = [&](char c) { return std::count(plan.batch.begin(), plan.batch.end(), c); };
        std::size_t crlf = 0;
        for (std::size_t at = 0; (at = plan.batch.find("\r\n", at)) != std::string::npos; at += 2) ++crlf;
        fuzz::check(count('\r') == static_cast<long>(crlf) && count('\n') == static_cast<long>(crlf) &&
                        plan.batch.size() >= 2 && plan.batch.compare(plan.batch.size() - 2, 2, "\r\n") == 0,
                    "every batch line ends in CR LF, and no line breaks inside one");
        std::size_t start = 0;
        for (int line = 0; line < 4; ++line) start = plan.batch.find("\r\n", start) + 2;
        std::string run_line;
        for (char c : plan.program + plan.tail) run_line += c == '%' ? std::string("%%") : std::string(1, c);
        fuzz::check(plan.batch.compare(start, run_line.size() + 2, run_line + "\r\n") == 0,
                    "the batch's program line is the tail");
    } else {
        fuzz::check(plan.dos_error == 8 || plan.dos_error == 87 || plan.dos_error == 31, "a known error");
        fuzz::check((plan.dos_error == 8) == (plan.tail.size() > 126), "a long tail is error 8");
    }
    nftw(run_folder().c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
    return 0;
}
