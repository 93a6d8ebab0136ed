#include "dos_path.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <numeric>

namespace dos {

namespace {

bool is_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Characters DOS accepts in a name or extension besides letters and digits.
bool is_name_char(char c) {
    if (is_letter(c) || (c >= '0' && c <= '9')) return true;
    return c != '\0' && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

// The characters of an alias part made from `text`, handed one by one to
// `put` while it returns true: upper-cased, what DOS does not allow replaced
// with '_'; spaces and dots are dropped; a multi-byte UTF-8 character becomes
// one '_'. False when `put` stopped it before the end.
template <typename Put>
bool each_alias_char(std::string_view text, const Put& put) {
    for (char c : text) {
        unsigned char b = static_cast<unsigned char>(c);
        if (c == ' ' || c == '.') continue;
        if (b >= 0x80 && b < 0xC0) continue;  // UTF-8 continuation byte
        if (!put(is_name_char(c) ? upper(c) : '_')) return false;
    }
    return true;
}

// The host name an alias is made of: without its leading dots; the extension
// starts after the last dot that is left (npos: none).
std::string_view alias_source(std::string_view host_name, std::size_t* dot) {
    host_name.remove_prefix(std::min(host_name.size(), host_name.find_first_not_of('.')));
    *dot = host_name.rfind('.');
    return host_name;
}

// An alias's base and extension as far as any alias of a folder below ten
// million names uses them: the first 8 characters of the base ("_" for an
// empty one) and 3 of the extension, held in place so that a folder's worth
// is one compact array.
struct AliasParts {
    char base[8];
    char ext[3];
    std::uint8_t base_size;
    std::uint8_t ext_size;
    bool longer;  // the base has more than 8 characters (only numbers of 8 digits keep it whole)
};

AliasParts alias_parts(std::string_view host_name) {
    std::size_t dot = 0;
    const std::string_view source = alias_source(host_name, &dot);
    AliasParts p{};
    p.longer = !each_alias_char(source.substr(0, dot), [&](char c) {
        if (p.base_size == sizeof p.base) return false;
        p.base[p.base_size++] = c;
        return true;
    });
    if (p.base_size == 0) p.base[p.base_size++] = '_';
    if (dot != std::string_view::npos) {
        each_alias_char(source.substr(dot + 1), [&](char c) {
            p.ext[p.ext_size++] = c;
            return p.ext_size < sizeof p.ext;
        });
    }
    return p;
}

// The whole base, for the rare alias that keeps it (a number of 8 digits).
std::string whole_base(std::string_view host_name) {
    std::size_t dot = 0;
    const std::string_view source = alias_source(host_name, &dot);
    std::string base;
    each_alias_char(source.substr(0, dot), [&](char c) {
        base.push_back(c);
        return true;
    });
    return base.empty() ? "_" : base;
}

// Fixed-width template of one part of a wildcard pattern: '*' fills the rest
// with '?'; a shorter part is padded with blanks.
void pattern_template(std::string_view part, char* t, std::size_t width) {
    std::size_t n = 0;
    for (char c : part) {
        if (n == width) break;
        if (c == '*') {
            while (n < width) t[n++] = '?';
            break;
        }
        t[n++] = upper(c);
    }
    while (n < width) t[n++] = ' ';
}

bool match_part(const char* t, std::string_view part, std::size_t width) {
    if (part.size() > width) return false;
    for (std::size_t i = 0; i < width; ++i) {
        const char c = i < part.size() ? upper(part[i]) : ' ';
        if (t[i] != '?' && t[i] != c) return false;
    }
    return true;
}

// The next number to try for each alias prefix, extension and width of the
// number (the key), in one flat table: a folder of a hundred thousand long
// names costs no allocation per name.
class NextNumbers {
public:
    // The counter of `key`, made with `first` when new.
    std::uint64_t& at(std::string_view key, std::uint64_t first) {
        // Names in byte order come in runs on the same keys: the last slot
        // found for each width of number (the key's last byte) is tried first.
        std::size_t& recent = recent_[static_cast<unsigned char>(key.back()) % kRecent];
        if (recent < slots_.size() && this->key(slots_[recent]) == key) return slots_[recent].next;
        if (2 * (used_ + 1) > slots_.size()) grow();
        std::size_t i = std::hash<std::string_view>{}(key) & (slots_.size() - 1);
        for (;; i = (i + 1) & (slots_.size() - 1)) {
            Slot& s = slots_[i];
            if (s.size == 0) {
                s.offset = static_cast<std::uint32_t>(keys_.size());
                s.size = static_cast<std::uint32_t>(key.size());
                s.next = first;
                keys_.append(key);
                ++used_;
                break;
            }
            if (this->key(s) == key) break;
        }
        recent = i;
        return slots_[i].next;
    }

private:
    struct Slot {
        std::uint32_t offset = 0;
        std::uint32_t size = 0;  // 0: free (keys are never empty)
        std::uint64_t next = 0;
    };

    std::string_view key(const Slot& s) const { return std::string_view(keys_).substr(s.offset, s.size); }

    void grow() {
        std::vector<Slot> old(std::max<std::size_t>(64, 2 * slots_.size()));
        old.swap(slots_);
        std::fill(std::begin(recent_), std::end(recent_), SIZE_MAX);
        for (const Slot& s : old) {
            if (s.size == 0) continue;
            std::size_t i = std::hash<std::string_view>{}(key(s)) & (slots_.size() - 1);
            while (slots_[i].size != 0) i = (i + 1) & (slots_.size() - 1);
            slots_[i] = s;
        }
    }

    static constexpr std::size_t kRecent = 16;
    std::vector<Slot> slots_;
    std::string keys_;
    std::size_t used_ = 0;
    std::size_t recent_[kRecent] = {SIZE_MAX, SIZE_MAX, SIZE_MAX, SIZE_MAX, SIZE_MAX, SIZE_MAX, SIZE_MAX, SIZE_MAX,
                                    SIZE_MAX, SIZE_MAX, SIZE_MAX, SIZE_MAX, SIZE_MAX, SIZE_MAX, SIZE_MAX, SIZE_MAX};
};

// The first 12 bytes of a name as two numbers that compare as the bytes do
// (zero-padded, so a shorter name comes first).
struct NameKey {
    std::uint64_t high;
    std::uint32_t low;
    std::uint32_t index;
};

NameKey name_key(std::string_view name, std::uint32_t index) {
    unsigned char b[12] = {};
    std::memcpy(b, name.data(), std::min(name.size(), sizeof b));
    std::uint64_t high = 0;
    for (int k = 0; k < 8; ++k) high = high << 8 | b[k];
    const std::uint32_t low = static_cast<std::uint32_t>(b[8]) << 24 | static_cast<std::uint32_t>(b[9]) << 16 |
                              static_cast<std::uint32_t>(b[10]) << 8 | b[11];
    return NameKey{high, low, index};
}

// Sorts the indices by name(i), equal names by `tie`. The names' first 12
// bytes go into the sort as numbers, so it reads no text but for names that
// begin alike (DOS names never do: they are at most 12 bytes long but for
// aliases in folders of millions).
template <typename Name, typename Tie>
void sort_by_name(std::vector<std::uint32_t>* indices, const Name& name, const Tie& tie) {
    std::vector<NameKey> keys;
    keys.reserve(indices->size());
    for (std::uint32_t i : *indices) keys.push_back(name_key(name(i), i));
    std::sort(keys.begin(), keys.end(), [&](const NameKey& a, const NameKey& b) {
        if (a.high != b.high) return a.high < b.high;
        if (a.low != b.low) return a.low < b.low;
        const int c = name(a.index).compare(name(b.index));
        return c != 0 ? c < 0 : tie(a.index, b.index);
    });
    for (std::size_t k = 0; k < keys.size(); ++k) (*indices)[k] = keys[k].index;
}

}  // namespace

std::string to_upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = upper(c);
    return out;
}

char drive_of(std::string_view path) {
    return path.size() >= 2 && is_letter(path[0]) && path[1] == ':' ? upper(path[0]) : '\0';
}

std::string_view after_drive(std::string_view path) { return drive_of(path) != '\0' ? path.substr(2) : path; }

std::string on_drive(char letter, std::string_view from_root) {
    std::string path{letter, ':', '\\'};
    path += from_root;
    return path;
}

PathParts split_path(const std::string& path) {
    PathParts parts;
    std::size_t pos = 0;
    if (drive_of(path) != '\0') {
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

bool is_valid_83(std::string_view name) {
    std::size_t dot = name.find('.');
    std::string_view base = name.substr(0, dot);
    std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
    if (base.empty() || base.size() > 8) return false;
    if (dot != std::string_view::npos && (ext.empty() || ext.size() > 3)) return false;
    auto valid = [](std::string_view s) { return std::all_of(s.begin(), s.end(), is_name_char); };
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
    const FolderNames folder = folder_names(std::vector<std::string_view>(host_names.begin(), host_names.end()));
    std::vector<std::string> names(host_names.size());
    for (std::size_t i = 0; i < names.size(); ++i) names[i] = folder[i];
    return names;
}

FolderNames folder_names(const std::vector<std::string_view>& host) {
    const std::size_t count = host.size();
    FolderNames out;
    out.spans.assign(count, FolderNames::Span{0, 0});
    const auto name = [&](std::uint32_t i) { return out[i]; };
    const auto put = [&](std::uint32_t i, std::string_view text) {
        out.spans[i] = FolderNames::Span{static_cast<std::uint32_t>(out.text.size()),
                                          static_cast<std::uint32_t>(text.size())};
        out.text.append(text);
    };
    // Byte order of the host names; a name given twice keeps its place.
    const auto by_host = [&](std::uint32_t a, std::uint32_t b) {
        const int c = host[a].compare(host[b]);
        return c != 0 ? c < 0 : a < b;
    };

    // Real 8.3 names first, so an alias never takes a name a file really has;
    // of names that differ only in case the first in byte order keeps it.
    std::vector<std::uint32_t> real;
    std::vector<std::uint32_t> aliased;
    out.text.reserve(13 * count);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (is_valid_83(host[i])) {
            const std::size_t at = out.text.size();
            put(i, host[i]);
            for (std::size_t k = at; k < out.text.size(); ++k) out.text[k] = upper(out.text[k]);
            real.push_back(i);
        } else {
            aliased.push_back(i);
        }
    }
    sort_by_name(&real, name, by_host);
    std::size_t kept = 0;
    for (std::uint32_t i : real) {
        if (kept > 0 && name(real[kept - 1]) == name(i)) {
            aliased.push_back(i);
        } else {
            real[kept++] = i;
        }
    }
    real.resize(kept);
    // Aliases can only meet real names that hold a '~' (the numbers make
    // aliases of different prefixes differ). Kept as indices, never as views:
    // the text block still grows as aliases are put in, and may move.
    std::vector<std::uint32_t> real_tilde;
    for (std::uint32_t i : real) {
        if (name(i).find('~') != std::string_view::npos) real_tilde.push_back(i);
    }
    const auto is_real_tilde = [&](std::string_view candidate) {
        const auto at = std::lower_bound(real_tilde.begin(), real_tilde.end(), candidate,
                                         [&](std::uint32_t i, std::string_view key) { return name(i) < key; });
        return at != real_tilde.end() && name(*at) == candidate;
    };

    // What the aliases are made of, taken from the host names in directory
    // order (the order they lie in memory) and then put in byte order of the
    // host names with the indices, so that the numbering reads one compact
    // array in sequence instead of the host names at random.
    std::vector<AliasParts> parts;
    parts.reserve(aliased.size());
    for (std::uint32_t i : aliased) parts.push_back(alias_parts(host[i]));
    if (!std::is_sorted(aliased.begin(), aliased.end(), by_host)) {
        // Their first bytes in common go without saying: the keys start after them.
        std::size_t common = aliased.empty() ? 0 : host[aliased[0]].size();
        for (std::uint32_t i : aliased) {
            const std::string_view a = host[aliased[0]], b = host[i];
            std::size_t k = 0;
            while (k < common && k < b.size() && a[k] == b[k]) ++k;
            common = k;
        }
        // Positions in `aliased`, sorted by their host names.
        std::vector<std::uint32_t> at(aliased.size());
        std::iota(at.begin(), at.end(), std::uint32_t{0});
        sort_by_name(&at, [&](std::uint32_t k) { return host[aliased[k]].substr(common); },
                     [&](std::uint32_t a, std::uint32_t b) { return aliased[a] < aliased[b]; });
        std::vector<std::uint32_t> sorted(at.size());
        std::vector<AliasParts> sorted_parts(at.size());
        for (std::size_t k = 0; k < at.size(); ++k) {
            sorted[k] = aliased[at[k]];
            sorted_parts[k] = parts[at[k]];
        }
        aliased.swap(sorted);
        parts.swap(sorted_parts);
    }
    // An alias is PREFIX~N.EXT with the smallest N not taken, where PREFIX is
    // the base cut to leave room for "~N" (so ~10 and above shorten it). For
    // each prefix, extension and width of N, the numbers below the counter
    // are all taken (names only ever get taken), so the search for a free
    // number goes on from there instead of from the width's first number.
    NextNumbers next;
    std::string ext, key, candidate;
    for (std::size_t k = 0; k < aliased.size(); ++k) {
        const std::uint32_t i = aliased[k];
        const AliasParts& p = parts[k];
        const std::string_view base(p.base, p.base_size);
        ext.clear();
        if (p.ext_size > 0) {
            ext.push_back('.');
            ext.append(p.ext, p.ext_size);
        }
        std::string whole;  // the whole base, made only when a number of 8 digits needs it
        bool named = false;
        std::uint64_t first = 1;  // smallest number of `width` digits
        for (std::size_t width = 1; !named; ++width, first *= 10) {
            // Past 7 digits there is no room left: the base is kept whole.
            std::string_view prefix = base.substr(0, width + 1 <= 8 ? 8 - (width + 1) : std::string::npos);
            if (width + 1 > 8 && p.longer) {
                if (whole.empty()) whole = whole_base(host[i]);
                prefix = whole;
            }
            key.assign(prefix);
            key += '\n';
            key += ext;
            key += static_cast<char>('0' + width);
            std::uint64_t& n = next.at(key, first);
            for (; n < first * 10; ++n) {
                candidate.assign(prefix);
                candidate += '~';
                candidate += std::to_string(n);
                candidate += ext;
                if (!real_tilde.empty() && is_real_tilde(candidate)) continue;
                put(i, candidate);
                named = true;
                ++n;
                break;
            }
        }
    }

    // In DOS name order: the real names are, and the aliases handed out in
    // byte order usually are too ('~' sorts after letters and digits).
    const auto by_dos = [&](std::uint32_t a, std::uint32_t b) { return name(a) < name(b); };
    if (!std::is_sorted(aliased.begin(), aliased.end(), by_dos)) sort_by_name(&aliased, name, by_host);
    out.order.resize(count);
    std::merge(real.begin(), real.end(), aliased.begin(), aliased.end(), out.order.begin(), by_dos);
    return out;
}

Wildcard::Wildcard(std::string_view pattern) {
    const std::size_t dot = pattern.rfind('.');
    pattern_template(pattern.substr(0, dot), base_, sizeof base_);
    pattern_template(dot == std::string_view::npos ? std::string_view() : pattern.substr(dot + 1), ext_, sizeof ext_);
}

bool Wildcard::matches(std::string_view name) const {
    const std::size_t dot = name.find('.');
    const std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
    if (ext.find('.') != std::string_view::npos) return false;
    return match_part(base_, name.substr(0, dot), sizeof base_) && match_part(ext_, ext, sizeof ext_);
}

bool wildcard_match(std::string_view pattern, std::string_view name) { return Wildcard(pattern).matches(name); }

}  // namespace dos
