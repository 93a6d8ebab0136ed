#include "made_files.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "dos_machine.h"
#include "host_fs.h"
#include "host_text.h"

namespace fs = std::filesystem;

namespace setup {

const char kMarker[] = "Made by tarnwick-setup";

namespace {

const char kCheck[] = " (check ";
constexpr std::size_t kCheckDigits = 16;

// FNV-1a: enough to tell an edit, which is all it is for.
std::uint64_t text_sum(const std::string& text) {
    std::uint64_t h = 14695981039346656037ULL;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    return h;
}

std::string hex(std::uint64_t v) {
    static const char digits[] = "0123456789abcdef";
    std::string out(kCheckDigits, '0');
    for (std::size_t i = kCheckDigits; i-- > 0; v >>= 4) out[i] = digits[v & 15];
    return out;
}

// Where the marker ends, in the file's first three lines (after "#!/bin/sh"
// at most); npos when it is not there.
std::size_t marker_end(const std::string& text) {
    std::size_t line = 0;
    for (int i = 0; i < 3 && line < text.size(); ++i) {
        const std::size_t end = text.find('\n', line);
        const std::size_t at = text.find(kMarker, line);
        if (at != std::string::npos && (end == std::string::npos || at < end)) return at + std::strlen(kMarker);
        if (end == std::string::npos) break;
        line = end + 1;
    }
    return std::string::npos;
}

}  // namespace

std::string stamped(const std::string& text) {
    const std::size_t at = marker_end(text);
    if (at == std::string::npos) return text;
    return text.substr(0, at) + kCheck + hex(text_sum(text)) + ")" + text.substr(at);
}

Origin origin_of(const std::string& text) {
    const std::size_t at = marker_end(text);
    if (at == std::string::npos) return Origin::User;
    const std::size_t len = std::strlen(kCheck);
    if (text.compare(at, len, kCheck) != 0 || text.size() < at + len + kCheckDigits + 1 ||
        text[at + len + kCheckDigits] != ')')
        return Origin::MadeChanged;  // no check value: nothing tells that it is as it was made
    const std::string sum = text.substr(at + len, kCheckDigits);
    const std::string rest = text.substr(0, at) + text.substr(at + len + kCheckDigits + 1);
    return sum == hex(text_sum(rest)) ? Origin::Made : Origin::MadeChanged;
}

std::string sh_quote(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

namespace {

// `path` made absolute with "." and empty parts dropped; empty when it holds
// "..", whose meaning depends on the links before it.
fs::path plain_absolute(const std::string& path) {
    std::error_code ec;
    const fs::path abs = fs::absolute(path, ec);
    if (ec) return {};
    fs::path out = "/";
    for (const fs::path& part : abs.relative_path()) {
        if (part == "..") return {};
        if (part.empty() || part == ".") continue;
        out /= part;
    }
    return out;
}

}  // namespace

std::string dos_path_of(const std::string& folder, const std::string& home, std::string* error) {
    std::error_code ec;
    const fs::path real = fs::canonical(folder, ec);
    if (ec) {
        *error = "cannot resolve " + host_text::quoted(folder) + ": " + ec.message();
        return {};
    }
    const fs::path home_real = home.empty() ? fs::path() : fs::canonical(home, ec);
    if (ec) {
        // Without the home folder's real path, drive C: cannot be told from Z:.
        *error = "cannot resolve HOME " + host_text::quoted(home) + ": " + ec.message();
        return {};
    }
    // The menu's default map, the home folder by its real path.
    std::string roots[dos_machine::kDrives];
    for (int d = 0; d < dos_machine::kDrives; ++d) roots[d] = dos_machine::default_folder(d, home_real.string());
    fs::path walk = real;
    // A folder named inside the home folder keeps that path on drive C: even
    // when links there lead elsewhere: the links lead the menu there as well,
    // and the real place may lie in a folder (/tmp, say) whose short names
    // change as other entries come and go.
    const fs::path given = plain_absolute(folder), given_home = home.empty() ? fs::path() : plain_absolute(home);
    if (!given.empty() && !given_home.empty()) {
        const fs::path rel = given.lexically_relative(given_home);
        if (!rel.empty() && *rel.begin() != ".." && rel != ".") {
            walk = given;
            roots[dos_machine::kDriveC] = given_home.string();
        }
    }
    std::vector<std::string> parts;
    const int drive = dos_machine::closest_drive(roots, walk.string(), &parts);
    if (drive < 0) {
        *error = "cannot find the drive of " + host_text::quoted(walk.string());
        return {};
    }
    const std::string root = roots[drive];
    if (parts.empty()) {
        *error = host_text::quoted(real.string()) + " is the root of drive " + std::string(1, static_cast<char>('A' + drive)) +
                 ":; choose a folder inside it";
        return {};
    }
    std::vector<std::string> names;
    host_fs::Failure why;
    if (!dos_machine::dos_names_below(root, parts, &names, &why)) {
        if (why.error != 0)
            *error = "cannot list " + host_text::quoted(why.path) + ": " + std::strerror(why.error);
        else
            *error = "cannot list " + host_text::quoted(why.path) + " to find the DOS name of " +
                     host_text::quoted(parts[names.size()]);
        return {};
    }
    return dos_machine::dos_path(drive, names);
}

std::string ini_text(const std::string& doom_dir, const std::string& add_ons) {
    return std::string("% ") + kMarker +
           ": the DOOM folder and its add-on folder as DOS paths\n"
           "% (C: is your home folder, Z: is /). tarnwick-setup --force rewrites this file.\n"
           "DoomDir=" + doom_dir + "\nAddOns=" + add_ons + "\n";
}

std::string shim_text(const std::string& runner, const std::string& engine, const std::string& iwad) {
    return std::string("#!/bin/sh\n# ") + kMarker +
           ": starts the engine with the IWAD and the menu's arguments,\n"
           "# the saves in this folder. Run again, tarnwick-setup keeps the engine and IWAD named here.\n"
           "engine=" + sh_quote(engine) + "\n"
           "iwad=" + sh_quote(iwad) + "\n"
           "exec " + sh_quote(runner) + " \"$engine\" \"$iwad\" \"$0\" \"$@\"\n";
}

namespace {

// One word of sh's at `at` in `text`, in single quotes (each ' written
// '\\''), as sh_quote writes them; false when it is not one.
bool sh_word(const std::string& text, std::size_t* at, std::string* word) {
    word->clear();
    std::size_t i = *at;
    bool any = false;
    while (i < text.size() && text[i] == '\'') {
        const std::size_t end = text.find('\'', i + 1);
        if (end == std::string::npos) return false;
        *word += text.substr(i + 1, end - i - 1);
        i = end + 1;
        any = true;
        if (text.compare(i, 2, "\\'") == 0) {
            *word += '\'';
            i += 2;
        }
    }
    *at = i;
    return any;
}

}  // namespace

bool shim_choice(const std::string& text, std::string* engine, std::string* iwad) {
    engine->clear();
    iwad->clear();
    std::size_t line = 0;
    while (line < text.size()) {
        std::size_t end = text.find('\n', line);
        if (end == std::string::npos) end = text.size();
        const std::string l = text.substr(line, end - line);
        std::size_t at = 0;
        std::string word;
        if (l.rfind("engine=", 0) == 0 && (at = 7, sh_word(l, &at, &word)) && at == l.size()) {
            *engine = word;
        } else if (l.rfind("iwad=", 0) == 0 && (at = 5, sh_word(l, &at, &word)) && at == l.size()) {
            *iwad = word;
        } else if (l.rfind("exec '", 0) == 0 && engine->empty()) {
            // The form without a runner: exec 'ENGINE' -iwad 'IWAD' "$@"
            at = 5;
            std::string e, w;
            if (sh_word(l, &at, &e) && l.compare(at, 7, " -iwad ") == 0 && (at += 7, sh_word(l, &at, &w))) {
                *engine = e;
                *iwad = w;
            }
        }
        line = end + 1;
    }
    return !engine->empty() && !iwad->empty();
}

}  // namespace setup
