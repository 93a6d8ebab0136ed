// The command-line reader on generated argument lists (NUL-separated in the
// input). Messages, values and where the values point must follow the
// reader's rules, worked out here independently.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "host_text.h"
#include "tarnwick.h"

namespace {

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::capture_stdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static char* const initial_doom_dir = DoomDir;
    static char* const initial_add_ons = AddOns;
    DoomDir = initial_doom_dir;
    AddOns = initial_add_ons;

    std::vector<std::string> args;
    if (size > 0) {
        std::string all(reinterpret_cast<const char*>(data), size);
        for (std::size_t at = 0;;) {
            std::size_t end = all.find('\0', at);
            args.push_back(all.substr(at, end == std::string::npos ? std::string::npos : end - at));
            if (end == std::string::npos) break;
            at = end + 1;
        }
    }
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    // The model: which argument each variable ends up pointing at (-1 for
    // the initial value, -2 for the empty text of a missing value).
    std::string out;
    int doom_dir = -1, add_ons = -1;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.empty() || arg[0] != '-') out += "Please Start Command Line Options with a '-'\n";
        std::string name = lower(arg.empty() ? arg : arg.substr(1));
        int* target = name == "doomdir" ? &doom_dir : name == "addons" ? &add_ons : nullptr;
        if (target == nullptr) {
            out += "Invalid Argument: \"" + host_text::quoted(arg) + "\"\n";
        } else if (i + 1 == args.size()) {
            out += "Missing Argument after " + host_text::quoted(arg) + "\n";
            *target = -2;
        } else {
            *target = static_cast<int>(++i);
        }
    }

    Cmd_Line_Opts(static_cast<int>(args.size()), argv.data());
    const std::string printed = fuzz::take_stdout();
    fuzz::check(printed == out, "messages: \"" + printed + "\", expected \"" + out + "\"");
    // An argument printed back cannot act on the terminal.
    for (char c : printed)
        fuzz::check(c == '\n' || (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F), "a control character printed");
    auto points_at = [&](const char* variable, int model, char* initial) {
        if (model == -1) return variable == initial;
        if (model == -2) return variable != nullptr && *variable == '\0';
        return variable == argv[static_cast<std::size_t>(model)];
    };
    fuzz::check(points_at(DoomDir, doom_dir, initial_doom_dir), "DoomDir");
    fuzz::check(points_at(AddOns, add_ons, initial_add_ons), "AddOns");
    for (std::size_t i = 0; i < args.size(); ++i) {
        fuzz::check(std::string(argv[i]) == args[i], "the arguments are left as they were");
    }
    return 0;
}
