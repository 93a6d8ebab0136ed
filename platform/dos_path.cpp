#include "dos_path.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

namespace dos {

namespace {

bool is_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Characters DOS accepts in a name or extension besides letters and digits.
bool is_name_char(char c) {
    if (is_letter(c) || (c >= '0' && c <= '9')) return true;
    return c != '\0' && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

// Upper-cases and replaces what DOS does not allow with '_'; spaces and dots
// are dropped; a multi-byte UTF-8 character becomes one '_'.
std::string alias_chars(const std::string& text) {
    std::string out;
    for (char c : text) {
        unsigned char b = static_cast<unsigned char>(c);
        if (c == ' ' || c == '.') continue;
        if (b >= 0x80 && b < 0xC0) continue;  // UTF-8 continuation byte
        out += is_name_char(c) ? upper(c) : '_';
    }
    return out;
}

// Fixed-width template of one part of a wildcard pattern: '*' fills the rest
// with '?'; a shorter part is padded with blanks.
std::string pattern_template(const std::string& part, std::size_t width) {
    std::string t;
    for (char c : part) {
        if (t.size() == width) break;
        if (c == '*') {
            t.append(width - t.size(), '?');
            break;
        }
        t += upper(c);
    }
    t.append(width - t.size(), ' ');
    return t;
}

bool match_part(const std::string& pattern, const std::string& part, std::size_t width) {
    if (part.size() > width) return false;
    std::string t = pattern_template(pattern, width);
    std::string p = to_upper(part);
    p.append(width - p.size(), ' ');
    for (std::size_t i = 0; i < width; ++i) {
        if (t[i] != '?' && t[i] != p[i]) return false;
    }
    return true;
}

}  // namespace

std::string to_upper(const std::string& text) {
    std::string out = text;
    for (char& c : out) c = upper(c);
    return out;
}

PathParts split_path(const std::string& path) {
    PathParts parts;
    std::size_t pos = 0;
    if (path.size() >= 2 && is_letter(path[0]) && path[1] == ':') {
        parts.drive = path.substr(0, 2);
        pos = 2;
    }
    std::size_t slash = path.find_last_of("\\/");
    if (slash != std::string::npos && slash >= pos) {
        parts.dir = path.substr(pos, slash + 1 - pos);
        pos = slash + 1;
    }
    std::string last = path.substr(pos);
    std::size_t dot = last.rfind('.');
    if (last == "." || last == ".." || dot == std::string::npos) {
        parts.name = last;
    } else {
        parts.name = last.substr(0, dot);
        parts.ext = last.substr(dot);
    }
    if (path.find_first_of("*?") != std::string::npos) parts.flags |= WILDCARDS;
    if (!parts.ext.empty()) parts.flags |= EXTENSION;
    if (!parts.name.empty()) parts.flags |= FILENAME;
    if (!parts.dir.empty()) parts.flags |= DIRECTORY;
    if (!parts.drive.empty()) parts.flags |= DRIVE;
    return parts;
}

bool is_valid_83(const std::string& name) {
    std::size_t dot = name.find('.');
    std::string base = name.substr(0, dot);
    std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    if (base.empty() || base.size() > 8) return false;
    if (dot != std::string::npos && (ext.empty() || ext.size() > 3)) return false;
    auto valid = [](const std::string& s) { return std::all_of(s.begin(), s.end(), is_name_char); };
    return valid(base) && valid(ext);
}

bool is_device_name(const std::string& name) {
    const std::string base = to_upper(name.substr(0, name.find('.')));
    for (const char* device : {"CON", "PRN", "AUX", "NUL", "CLOCK$", "EMMXXXX0"}) {
        if (base == device) return true;
    }
    return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
           base[3] >= '1' && base[3] <= '9';
}

std::vector<std::string> dos_names(const std::vector<std::string>& host_names) {
    std::vector<std::size_t> order(host_names.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return host_names[a] < host_names[b]; });

    std::vector<std::string> names(host_names.size());
    std::unordered_set<std::string> taken;
    taken.reserve(host_names.size());
    // Real 8.3 names first, so an alias never takes a name a file really has.
    for (std::size_t i : order) {
        if (!is_valid_83(host_names[i])) continue;
        std::string up = to_upper(host_names[i]);
        if (taken.insert(up).second) names[i] = up;
    }

    // An alias is PREFIX~N.EXT with the smallest N not taken, where PREFIX is
    // the base cut to leave room for "~N" (so ~10 and above shorten it). For
    // each prefix, extension and width of N, the numbers below `next` are all
    // taken (names only ever get taken), so the search for a free number goes
    // on from there instead of from the width's first number.
    std::unordered_map<std::string, std::uint64_t> next;
    std::string candidate;
    for (std::size_t i : order) {
        if (!names[i].empty()) continue;
        std::string host = host_names[i];
        host.erase(0, host.find_first_not_of('.'));
        std::size_t dot = host.rfind('.');
        std::string base = alias_chars(host.substr(0, dot));
        std::string ext = dot == std::string::npos ? std::string() : alias_chars(host.substr(dot + 1));
        if (base.empty()) base.push_back('_');
        if (ext.size() > 3) ext.resize(3);
        if (!ext.empty()) ext.insert(ext.begin(), '.');
        std::uint64_t first = 1;  // smallest number of `width` digits
        for (std::size_t width = 1; names[i].empty(); ++width, first *= 10) {
            // Past 7 digits there is no room left: the base is kept whole.
            std::size_t keep = width + 1 <= 8 ? 8 - (width + 1) : std::string::npos;
            std::string prefix = base.substr(0, keep);
            std::string key = prefix;
            key += '\n';
            key += ext;
            key += static_cast<char>('0' + width);
            std::uint64_t& n = next.try_emplace(std::move(key), first).first->second;
            for (; n < first * 10; ++n) {
                candidate = prefix;
                candidate += '~';
                candidate += std::to_string(n);
                candidate += ext;
                if (taken.insert(candidate).second) {
                    names[i] = candidate;
                    ++n;
                    break;
                }
            }
        }
    }
    return names;
}

bool wildcard_match(const std::string& pattern, const std::string& name) {
    std::size_t pdot = pattern.rfind('.');
    std::string pbase = pattern.substr(0, pdot);
    std::string pext = pdot == std::string::npos ? std::string() : pattern.substr(pdot + 1);
    std::size_t ndot = name.find('.');
    std::string nbase = name.substr(0, ndot);
    std::string next = ndot == std::string::npos ? std::string() : name.substr(ndot + 1);
    if (next.find('.') != std::string::npos) return false;
    return match_part(pbase, nbase, 8) && match_part(pext, next, 3);
}

}  // namespace dos
