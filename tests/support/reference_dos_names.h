// The plain way of handing out DOS aliases, kept as a reference for tests:
// every number from 1 is tried against every name taken so far.
#pragma once

#include <algorithm>
#include <cstring>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "dos_path.h"

// Drops spaces, dots and bytes 0x80 to 0xBF, and turns other unsuitable characters into
// underscores. In UTF-8 the dropped bytes are continuation bytes, so an accented letter such as C3
// A9 becomes one underscore, not two.
inline std::string reference_alias_chars(const std::string& text) {
    std::string out;
    for (char c : text) {
        unsigned char b = static_cast<unsigned char>(c);
        if (c == ' ' || c == '.') continue;
        if (b >= 0x80 && b < 0xC0) continue;
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     (c != '\0' && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr);
        out += plain ? dos::to_upper(std::string(1, c))[0] : '_';
    }
    return out;
}

// Works in sorted order, so the numbering does not depend on the order of the list, yet stores
// each result at its input index. Names that are already valid claim their upper-case form in a
// first pass, so no generated alias can take it.
inline std::vector<std::string> reference_dos_names(const std::vector<std::string>& host_names) {
    std::vector<std::size_t> order(host_names.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return host_names[a] < host_names[b]; });
    std::vector<std::string> names(host_names.size());
    std::set<std::string> taken;
    for (std::size_t i : order) {
        if (!dos::is_valid_83(host_names[i])) continue;
        std::string up = dos::to_upper(host_names[i]);
        // A name that differs only in case from an earlier one stays empty here and gets a
        // numbered alias below.
        if (taken.insert(up).second) names[i] = up;
    }
    for (std::size_t i : order) {
        if (!names[i].empty()) continue;
        std::string host = host_names[i];
        // Leading dots do not start an extension: ".bashrc" becomes "BASHRC~1". A name made only
        // of dots becomes empty and gets the base "_".
        host.erase(0, host.find_first_not_of('.'));
        std::size_t dot = host.rfind('.');
        std::string base = reference_alias_chars(host.substr(0, dot));
        std::string ext = dot == std::string::npos ? std::string() : reference_alias_chars(host.substr(dot + 1));
        if (base.empty()) base.push_back('_');
        if (ext.size() > 3) ext.resize(3);
        if (!ext.empty()) ext = "." + ext;
        for (unsigned n = 1;; ++n) {
            std::string tail = std::to_string(n);
            tail.insert(tail.begin(), '~');
            // The base shrinks as the number grows, to stay within 8 characters:
            // "longfilename.text" gives "LONGFI~1.TEX", and number 10 gives "LONGF~10.TEX".
            std::string candidate = base.substr(0, 8 - tail.size()) + tail + ext;
            if (taken.insert(candidate).second) {
                names[i] = candidate;
                break;
            }
        }
    }
    return names;
}
