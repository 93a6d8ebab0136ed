// The DOSBox plan on generated launch requests: the program and every
// argument reach the batch's program line exactly, each either as given or
// as a spare-drive path whose link leads to the host file it named; every
// link is a plain 8.3 path inside the spare folder, no link stands on the
// way of another, and the mounts are the run's own folders. A file DOSBox
// could take for another (a DOS device name, a case twin) is never named as
// given.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "dos_path.h"
#include "dosbox_plan.h"
#include "fuzz_support.h"
#include "host_text.h"

namespace {

const std::string kFolder = "/run";
const std::string kSpare = kFolder + "/spare";

// Host files a request may name: on the drive, in a sub-folder, with a long
// name, outside the drive altogether, one its folder does not list, and a
// folder.
const std::vector<std::pair<std::string, dosbox::HostFile>>& host_files() {
    static const std::vector<std::pair<std::string, dosbox::HostFile>> files = {
        {"/root/DOOM.EXE", {true, "DOOM.EXE"}},
        {"/root/doom.exe", {true, "DOOM~1.EXE"}},
        {"/root/Long program.exe", {true, "LONGPR~1.EXE"}},
        {"/root/MAP.WAD", {true, "MAP.WAD"}},
        {"/root/SUB/X.WAD", {true, "X.WAD"}},
        {"/root/SUB/a long add-on.wad", {true, "ALONGA~1.WAD"}},
        {"/root/~TWRUN.BAT", {true, "~TWRUN.BAT"}},
        {"/root/CON.WAD", {true, "CON.WAD"}},
        {"/root/SUB/nul", {true, "NUL"}},
        {"/root/SUB/Y.WAD", {true, "Y.WAD", true}},
        {"/root/SUB/y.wad", {true, "Y~1.WAD", true}},
        {"/outside/OUT.WAD", {true, "OUT.WAD"}},
        {"/outside/Far away.wad", {true, ""}},
        {"/root/SUB", {false, "SUB"}},
    };
    return files;
}

// Text as a batch line has it: '%' doubled.
std::string batch_of(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '%' ? std::string("%%") : std::string(1, c);
    return out;
}

std::string printable(std::string s) {
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '_';
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    dosbox::Request request;
    request.drive = static_cast<char>('A' + in.byte() % 26);
    request.drive_root = "/root";
    request.cwd = printable(in.text(30));
    // The current folder's host path: none known, one of the drive's folders, or outside it.
    const std::uint8_t cwd_pick = in.byte();
    const char* const cwd_hosts[] = {"", "/root/SUB", "/root/My Doom", "/root/DOOM~1", "/outside"};
    request.cwd_host_path = cwd_hosts[cwd_pick % 5];
    request.program = printable(in.text(30));
    request.program_host_path = host_files()[in.byte() % host_files().size()].first;
    while (!in.empty() && request.args.size() < 12) {
        request.args.push_back(in.text(40));
        std::uint8_t pick = in.byte();
        request.host_args.push_back(pick % 2 == 0 ? std::string() : host_files()[pick / 2 % host_files().size()].first);
    }
    // Sometimes fewer host paths than arguments: the rest name none.
    if (in.byte() % 4 == 0 && !request.host_args.empty()) request.host_args.pop_back();

    dosbox::Host host;
    host.folder = kFolder;
    host.files.insert(host_files().begin(), host_files().end());
    host.cwd_case_twin = cwd_pick / 5 % 2 == 1;
    const dosbox::Plan plan = dosbox::plan(request, host);

    fuzz::check(plan.spare != request.drive && plan.mounts.size() == 2, "two drives, the spare one free");
    fuzz::check(plan.mounts[0].drive == request.drive && plan.mounts[0].folder == kFolder + "/drive" &&
                    plan.mounts[0].link_to == request.drive_root,
                "the current drive through a link to its folder");
    fuzz::check(plan.mounts[1].drive == plan.spare && plan.mounts[1].folder == kSpare && plan.mounts[1].link_to.empty(),
                "the spare drive on a folder of the run's own");
    fuzz::check(plan.batch_file == kSpare + "/~TWRUN.BAT" && plan.result_file == kSpare + "/~TWRES.TXT",
                "batch and result on the spare drive");

    std::set<std::string> hosts(request.host_args.begin(), request.host_args.end());
    hosts.insert(request.program_host_path);
    if (!request.cwd_host_path.empty()) hosts.insert(request.cwd_host_path);
    std::map<std::string, std::string> target_of;  // by DOS path
    std::set<std::string> files;
    for (const dosbox::Link& link : plan.links) {
        fuzz::check(link.file.compare(0, kSpare.size() + 1, kSpare + "/") == 0, "inside the spare folder: " + link.file);
        std::string dos = std::string(1, plan.spare) + ":";
        std::size_t at = kSpare.size();
        while (at < link.file.size()) {
            std::size_t end = std::min(link.file.find('/', at + 1), link.file.size());
            const std::string part = link.file.substr(at + 1, end - at - 1);
            fuzz::check(part != "." && part != ".." && dos::is_valid_83(part), "a plain 8.3 part: " + link.file);
            dos += "\\" + part;
            at = end;
        }
        fuzz::check(link.dos_path == dos, "the DOS path names the link: " + link.dos_path);
        fuzz::check(!dos::is_device_name(link.file.substr(link.file.rfind('/') + 1)), "no device: " + link.file);
        fuzz::check(hosts.count(link.target) == 1, "a link leads to a file of the request: " + link.target);
        fuzz::check(link.file != plan.batch_file && link.file != plan.result_file, "batch and result stay free");
        fuzz::check(files.insert(link.file).second && target_of.emplace(link.dos_path, link.target).second,
                    "each link once: " + link.file);
    }
    for (const std::string& file : files) {
        for (std::size_t at = file.find('/', kSpare.size() + 1); at != std::string::npos; at = file.find('/', at + 1))
            fuzz::check(files.count(file.substr(0, at)) == 0, "no link on the way: " + file);
    }
    const auto leads_to = [&](const std::string& dos, const std::string& target) {
        const auto it = target_of.find(dos);
        return it != target_of.end() && it->second == target;
    };

    if (plan.dos_error == 0) {
        fuzz::check(plan.tail.size() <= 126, "the tail fits DOS");
        fuzz::check(plan.program == request.program || leads_to(plan.program, request.program_host_path),
                    "the program is the one asked for: " + plan.program);
        // The tail: each argument as given, or a link to the file it names.
        std::function<bool(std::size_t, std::size_t)> matches = [&](std::size_t i, std::size_t at) {
            if (i == request.args.size()) return at == plan.tail.size();
            if (at >= plan.tail.size() || plan.tail[at] != ' ') return false;
            const std::string& arg = request.args[i];
            const std::string target = i < request.host_args.size() ? request.host_args[i] : std::string();
            // As given, a file is named by no device nor a name its twin shares
            // (or the text is that of its link).
            const auto file = host.files.find(target);
            const bool safe = file == host.files.end() || !file->second.regular ||
                              (!file->second.case_twin && arg.find('~') == std::string::npos &&
                               !dos::is_device_name(arg.substr(arg.find_last_of("\\/:") + 1)));
            if (safe && plan.tail.compare(at + 1, arg.size(), arg) == 0 && matches(i + 1, at + 1 + arg.size())) {
                return true;
            }
            if (target.empty()) return false;
            std::size_t end = plan.tail.find(' ', at + 1);
            if (end == std::string::npos) end = plan.tail.size();
            return leads_to(plan.tail.substr(at + 1, end - at - 1), target) && matches(i + 1, end);
        };
        fuzz::check(matches(0, 0), "the tail keeps every argument:" + plan.tail);
        // The current folder is entered as named, or through a link to its host folder; a twin
        // or a name like an alias is never entered as named.
        std::vector<std::string> lines;
        for (std::size_t at = 0, end; lines.size() < 3 && (end = plan.batch.find("\r\n", at)) != std::string::npos;
             at = end + 2)
            lines.push_back(plan.batch.substr(at, end - at));
        fuzz::check(lines.size() == 3, "the batch's first lines");
        const bool as_named =
            lines[1] == std::string(1, request.drive) + ":" && lines[2] == "CD \\" + batch_of(request.cwd);
        const bool linked = lines[1] == std::string(1, plan.spare) + ":" && lines[2].compare(0, 4, "CD \\") == 0 &&
                            leads_to(std::string(1, plan.spare) + ":" + lines[2].substr(3), request.cwd_host_path);
        fuzz::check(as_named || linked, "the batch enters the current folder: " + lines[1] + " " + lines[2]);
        fuzz::check(linked || request.cwd.empty() || request.cwd_host_path.empty() ||
                        (!host.cwd_case_twin && request.cwd.find('~') == std::string::npos),
                    "a current folder DOSBox could take for another is entered through a link");
        // The batch runs exactly that line, '%' doubled, on a line of its own.
        const auto count = [&](char c) { return std::count(plan.batch.begin(), plan.batch.end(), c); };
        std::size_t crlf = 0;
        for (std::size_t at = 0; (at = plan.batch.find("\r\n", at)) != std::string::npos; at += 2) ++crlf;
        fuzz::check(count('\r') == static_cast<long>(crlf) && count('\n') == static_cast<long>(crlf) &&
                        plan.batch.size() >= 2 && plan.batch.compare(plan.batch.size() - 2, 2, "\r\n") == 0,
                    "every batch line ends in CR LF, and no line breaks inside one");
        std::size_t start = 0;
        for (int line = 0; line < 5; ++line) start = plan.batch.find("\r\n", start) + 2;
        const std::string run_line = batch_of(plan.program + plan.tail);
        fuzz::check(plan.batch.compare(start, run_line.size() + 2, run_line + "\r\n") == 0,
                    "the batch's program line is the tail");
        fuzz::check(plan.command.size() == 14 && plan.command[0] == host.command, "DOSBox's command line");
    } else {
        fuzz::check(plan.dos_error == 8 || plan.dos_error == 87 || plan.dos_error == 31, "a known error");
        fuzz::check((plan.dos_error == 8) == (plan.tail.size() > 126), "a long tail is error 8");
        fuzz::check((plan.dos_error == 87) ==
                        (plan.reason ==
                         "DOSBox cannot pass this command tail on unchanged:" + host_text::quoted(plan.tail)),
                    "error 87 says which tail");
        fuzz::check(plan.command.empty(), "nothing to run");
    }
    return 0;
}
