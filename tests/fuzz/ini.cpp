// The configuration file reader on generated file contents. Every value and
// message must be what the line rules give, worked out here independently:
// text reading drops CRs and stops at Ctrl-Z, lines are read 1023 characters
// at most, and a NUL byte ends the line's text.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "host_text.h"
#include "tarnwick.h"

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Starts from the defaults, which must survive when no line in the file names the key.
struct Expected {
    std::string doom_dir = "C:\\DOOM";
    std::string add_ons = "C:\\DOOM";
    std::string out;
};

void one_line(std::string line, Expected& e) {
    line = line.substr(0, line.find('\0'));  // the reader sees a C string
    // Only a '%' in the first column makes a comment; after a leading blank it is read as part of
    // a key.
    if (!line.empty() && line[0] == '%') return;
    // The size still counts the newline, so this drops an empty line and also a single character
    // at the end of the file, while "x\n" goes on and is reported as an invalid option.
    if (line.size() < 2) return;
    if (line.back() == '\n') line.pop_back();
    // Just one backslash goes, and only after the newline is off: "C:\DOOM\" gives "C:\DOOM", and
    // "C:\" gives "C:".
    if (!line.empty() && line.back() == '\\') line.pop_back();

    std::size_t pos = 0;
    while (pos < line.size() && blank(line[pos])) ++pos;
    std::size_t key_start = pos;
    while (pos < line.size() && line[pos] != '=' && !blank(line[pos])) ++pos;
    std::string key = line.substr(key_start, pos - key_start);
    std::string value;
    if (pos < line.size()) {
        bool at_equals = line[pos] == '=';
        ++pos;
        while (pos < line.size() && blank(line[pos])) ++pos;
        // When a blank ended the key, the next non-blank character is dropped whatever it is.
        // "doomdir = c:\x" gives "C:\X", but "doomdir c:\x" loses its 'c' and gives ":\X".
        if (!at_equals) {
            if (pos < line.size()) ++pos;
            while (pos < line.size() && blank(line[pos])) ++pos;
        }
        value = line.substr(pos);
    }
    for (char& c : value)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');

    // A later line for the same key replaces the earlier value, and a key with nothing after it
    // sets an empty one.
    if (lower(key) == "doomdir") {
        e.doom_dir = value;
    } else if (lower(key) == "addons") {
        e.add_ons = value;
    } else {
        e.out += "Invalid option in TARNWICK.INI: " + host_text::quoted(key) + " \n";
    }
}

Expected expected(const std::string& file) {
    std::string text;
    for (char c : file) {
        if (c == '\x1a') break;
        if (c != '\r') text += c;
    }
    Expected e;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        std::size_t length = end == std::string::npos ? text.size() - at : end + 1 - at;
        // The rest of an overlong line is parsed as a line of its own: 1500 characters and a
        // newline become pieces of 1023 and 478. CRs are already gone, so they don't count towards
        // the limit.
        if (length > 1023) length = 1023;
        one_line(text.substr(at, length), e);
        at += length;
    }
    return e;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::capture_stdout();
    fuzz::drive_c_at(fuzz::scratch_folder());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Captured on the first input, before any read; restoring them each time keeps one input's
    // values from passing as the next one's defaults.
    static char* const initial_doom_dir = DoomDir;
    static char* const initial_add_ons = AddOns;
    DoomDir = initial_doom_dir;
    AddOns = initial_add_ons;
    const std::string file(reinterpret_cast<const char*>(data), size);
    fuzz::write_file(fuzz::scratch_folder() + "/TARNWICK.INI", file);

    const int result = Read_INI();
    const std::string out = fuzz::take_stdout();
    const Expected e = expected(file);
    fuzz::check(result == 0, "the file was read");
    fuzz::check(out == e.out, "messages: \"" + out + "\", expected \"" + e.out + "\"");
    // A key printed back cannot act on the terminal.
    for (char c : out)
        fuzz::check(c == '\n' || (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F), "a control character printed");
    fuzz::check(DoomDir != nullptr && DoomDir == e.doom_dir, "DoomDir");
    fuzz::check(AddOns != nullptr && AddOns == e.add_ons, "AddOns");
    // Resetting the pointers would not undo a write into the default text itself, so its contents
    // are compared too.
    fuzz::check(std::strcmp(initial_doom_dir, "C:\\DOOM") == 0 && std::strcmp(initial_add_ons, "C:\\DOOM") == 0,
                "the defaults are untouched");
    return 0;
}
