/*
 * Builds a desktop entry's text and file name from a folder, a program and an icon. desktop_text
 * passes each value it is given through desktop_string or desktop_exec_arg, so a line end in a
 * path cannot start a new key. desktop_problem is not called from here: a caller that wants other
 * control characters or broken UTF-8 refused asks it first.
 */
#include "desktop_entry.h"

#include <filesystem>
#include <string>

#include "host_text.h"
#include "made_files.h"

namespace fs = std::filesystem;

namespace setup {

std::string desktop_string(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
    return out;
}

// Two layers, undone by a reader in reverse: Exec quoting first, then string escaping. For a b$c
// the word becomes "a b\$c", and desktop_string makes that "a b\\$c". Swapping the layers would
// break it.
std::string desktop_exec_arg(const std::string& arg) {
    // Reserved characters of the Exec key's quoting rules.
    static const std::string reserved = " \t\n\"'\\><~|&;$*?#()`";
    std::string word;
    // An empty argument is quoted too, as "", or it would vanish from the command line.
    const bool quote = arg.empty() || arg.find_first_of(reserved) != std::string::npos;
    for (char c : arg) {
        if (c == '%') {
            word += "%%";
        } else if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) {
            word += '\\';
            word += c;
        } else {
            word += c;
        }
    }
    if (quote) word = "\"" + word + "\"";
    return desktop_string(word);
}

std::string desktop_text(const std::string& folder, const std::string& program, const std::string& icon,
                         const std::string& option) {
    const std::string name = fs::path(folder).filename().string();
    return "# " + std::string(kMarker) + "\n"
           "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=The Tarnwick! (" + desktop_string(name) + ")\n"
           "GenericName=DOOM launcher\n"
           "Comment=Start DOOM with the add-ons in " + desktop_string(folder) + "\n"
           "Exec=" + desktop_exec_arg(program) + (option.empty() ? "" : " " + desktop_exec_arg(option)) + "\n"
           "Path=" + desktop_string(folder) + "\n"
           "Icon=" + desktop_string(icon) + "\n"
           "Terminal=true\n"
           "Categories=Game;ActionGame;\n";
}

std::string desktop_file_name(const std::string& folder, const std::string& home) {
    fs::path rel = fs::path(folder).lexically_normal();
    bool in_home = false;
    if (!home.empty()) {
        // Compares the paths as text, without the disk. With home /home/a, /home/a/doom gives
        // doom; /home/b gives ../b and home itself gives ".", so both are named from the root.
        const fs::path r = rel.lexically_relative(fs::path(home).lexically_normal());
        if (!r.empty() && *r.begin() != ".." && r != ".") {
            rel = r;
            in_home = true;
        }
    }
    // Outside the home folder the path starts with an empty part, so that
    // /x and ~/x differ.
    std::string id = in_home ? "tarnwick" : "tarnwick-";
    static const char digits[] = "0123456789abcdef";
    // Outside home, "/opt/my_doom 2" becomes tarnwick--opt-my__doom_202.desktop. A '-' inside a
    // folder name turns into _2d, so it cannot pass for the joint between two folders.
    for (const fs::path& part : rel) {
        if (part == "/" || part.empty()) continue;
        id += '-';
        for (char c : part.string()) {
            const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
            if (keep) {
                id += c;
            } else if (c == '_') {
                id += "__";
            } else {
                // A plain char may be negative for bytes above 127, and the shift would then index
                // before the digits.
                const auto b = static_cast<unsigned char>(c);
                id += '_';
                id += digits[b >> 4];
                id += digits[b & 15];
            }
        }
    }
    return id + ".desktop";
}

std::string desktop_problem(const std::string& text) {
    // A control character, and bytes that are not UTF-8, have no way into
    // an entry's one-line values.
    if (host_text::quoted(text) == text) return {};
    return host_text::quoted(text) + " holds a control character or a byte that is not UTF-8, which a desktop entry "
                                     "cannot hold";
}

}  // namespace setup
