// The pure DOS path helpers on generated paths and folder listings: a split
// path joins back with flags that say what it holds; a folder's DOS names
// are unique valid 8.3 names, real 8.3 names kept, and the same whatever
// order the host lists the folder in; wildcard matching agrees with itself
// across letter case and matches what "*.*" and a name's own pattern must.
#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "dos_path.h"
#include "fuzz_support.h"

namespace {

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

void check_split(const std::string& path) {
    const dos::PathParts p = dos::split_path(path);
    fuzz::check(p.drive + p.dir + p.name + p.ext == path, "a split path joins back: " + path);
    fuzz::check(p.drive.empty() || (p.drive.size() == 2 && p.drive[1] == ':'), "drive is X:");
    fuzz::check(p.dir.empty() || p.dir.back() == '\\' || p.dir.back() == '/', "dir ends in a separator");
    fuzz::check((p.name + p.ext).find_first_of("\\/") == std::string::npos, "the name holds no separator");
    fuzz::check(p.ext.empty() || (p.ext[0] == '.' && p.ext.find('.', 1) == std::string::npos),
                "the extension is the last dot on");
    const int want = (path.find_first_of("*?") != std::string::npos ? dos::WILDCARDS : 0) |
                     (p.ext.empty() ? 0 : dos::EXTENSION) | (p.name.empty() ? 0 : dos::FILENAME) |
                     (p.dir.empty() ? 0 : dos::DIRECTORY) | (p.drive.empty() ? 0 : dos::DRIVE);
    fuzz::check(p.flags == want, "flags say what the path holds");
}

void check_names(std::vector<std::string> host, std::uint8_t shuffle_seed) {
    // A folder holds each name once; no name holds '/' or NUL, or is . or ..
    std::set<std::string> seen;
    std::vector<std::string> folder;
    for (std::string& h : host) {
        if (h.empty() || h == "." || h == ".." || h.find_first_of(std::string("/\0", 2)) != std::string::npos)
            continue;
        if (seen.insert(h).second) folder.push_back(h);
    }
    const std::vector<std::string> names = dos::dos_names(folder);
    fuzz::check(names.size() == folder.size(), "one DOS name per entry");
    std::map<std::string, std::string> by_host;
    std::set<std::string> unique;
    for (std::size_t i = 0; i < folder.size(); ++i) {
        const std::string& n = names[i];
        fuzz::check(dos::is_valid_83(n) && dos::to_upper(n) == n, "a valid upper-case 8.3 name: " + n);
        fuzz::check(unique.insert(n).second, "DOS names are unique: " + n);
        by_host[folder[i]] = n;
    }
    // A valid 8.3 name keeps itself, upper-cased, unless a name that sorts
    // before it differs only by case.
    for (const std::string& h : folder) {
        if (!dos::is_valid_83(h)) continue;
        bool earlier_twin = false;
        for (const std::string& o : folder)
            if (o < h && dos::is_valid_83(o) && dos::to_upper(o) == dos::to_upper(h)) earlier_twin = true;
        if (!earlier_twin) fuzz::check(by_host[h] == dos::to_upper(h), "a valid 8.3 name is kept: " + h);
    }
    // Any listing order gives the same names.
    std::vector<std::string> order = folder;
    std::reverse(order.begin(), order.end());
    if (!order.empty()) std::rotate(order.begin(), order.begin() + shuffle_seed % order.size(), order.end());
    const std::vector<std::string> again = dos::dos_names(order);
    for (std::size_t i = 0; i < order.size(); ++i) {
        fuzz::check(again[i] == by_host[order[i]], "the same names in any listing order: " + order[i]);
    }
}

void check_match(const std::string& pattern, const std::string& name) {
    const bool m = dos::wildcard_match(pattern, name);
    fuzz::check(dos::wildcard_match(lower(pattern), dos::to_upper(name)) == m &&
                    dos::wildcard_match(dos::to_upper(pattern), lower(name)) == m,
                "matching ignores letter case");
    if (dos::is_valid_83(name)) {
        fuzz::check(dos::wildcard_match("*.*", name), "*.* matches " + name);
        fuzz::check(dos::wildcard_match("????????.???", name), "????????.??? matches " + name);
        fuzz::check(dos::wildcard_match(name, name), "a name matches itself: " + name);
        const bool has_ext = name.find('.') != std::string::npos;
        fuzz::check(dos::wildcard_match("*", name) == !has_ext, "* matches names without extension");
    }
    if (dos::is_valid_83(pattern) && dos::is_valid_83(name)) {
        fuzz::check(m == (dos::to_upper(pattern) == dos::to_upper(name)),
                    "an 8.3 name as the pattern matches only itself");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    const std::uint8_t seed = in.byte();
    const std::string pattern = in.text(20);
    const std::string path = in.text(64);
    std::vector<std::string> host;
    while (!in.empty() && host.size() < 64) host.push_back(in.text(40));

    check_split(path);
    check_match(pattern, path);
    for (const std::string& h : host) {
        check_split(h);
        check_match(pattern, h);
    }
    check_names(host, seed);
    return 0;
}
