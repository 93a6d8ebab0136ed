/*
 * Turns records into text and back, and decides from lists of save files which records still
 * count. format and parse are a strict pair: the helpers below write numbers, times and escaped
 * names in one spelling, and parse refuses a whole text over a single deviation. after_game
 * carries records across a game by comparing the folder's listings from before and after it, and
 * slot reduces records and a listing to what is known of one slot. Nothing is kept between calls,
 * so callers hold the lists and pass them in.
 */
#include "save_record.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <map>
#include <set>

#include "dos_path.h"

namespace save_record {

namespace {

// parse compares this line byte for byte, newline included, so changing its wording makes record
// files already written unreadable.
constexpr std::string_view kFirstLine = "TARNSAVE 1 - the add-on each saved game was made with\n";

bool same_text_any_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (dos::upper(a[i]) != dos::upper(b[i])) return false;
    return true;
}

// A field holds no blank, line end or '%' of its own: those bytes, and every
// byte outside printable ASCII, are written %XX.
bool escaped(unsigned char c) { return c <= 0x20 || c >= 0x7F || c == '%'; }

// "/a b%" becomes "/a%20b%25". The cast to unsigned matters: a byte such as 0xE9 in a signed char
// would be negative and c >> 4 would index before kHex.
void put_field(std::string& out, std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (escaped(c)) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += ch;
        }
    }
}

// Lower-case digits give -1, because put_field writes only upper-case ones.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The field's text; nullopt unless it is written exactly as put_field writes it.
std::optional<std::string> get_field(std::string_view field) {
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        const auto c = static_cast<unsigned char>(field[i]);
        if (c != '%') {
            if (escaped(c)) return std::nullopt;
            text += field[i];
            continue;
        }
        // Both digits must be there: "%20" passes with i + 2 = 2 below size 3, "%2" stops here.
        if (i + 2 >= field.size()) return std::nullopt;
        const int hi = hex_value(field[i + 1]), lo = hex_value(field[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        const auto byte = static_cast<unsigned char>(hi * 16 + lo);
        // An escape for a byte that needs none is refused, so "%41" is not another way to write
        // "A".
        if (!escaped(byte)) return std::nullopt;
        text += static_cast<char>(byte);
        i += 2;
    }
    return text;
}

// A decimal number written without sign, leading zero or anything else.
template <typename T>
bool get_number(std::string_view field, T* out) {
    // "0" is accepted, "07" and the empty field are not. The digit loop also keeps out a minus
    // sign, which from_chars would take for a signed T.
    if (field.empty() || (field.size() > 1 && field[0] == '0')) return false;
    for (const char c : field)
        if (c < '0' || c > '9') return false;
    // A number too large for T fails here with an out-of-range error instead of wrapping.
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), *out);
    return error == std::errc() && end == field.data() + field.size();
}

// SECONDS.NANOSECONDS, the seconds perhaps negative, the nanoseconds nine digits.
bool get_time(std::string_view field, std::int64_t* sec, std::int32_t* nsec) {
    const std::size_t dot = field.find('.');
    if (dot == std::string_view::npos || field.size() - dot - 1 != 9) return false;
    std::string_view whole = field.substr(0, dot);
    const bool negative = !whole.empty() && whole[0] == '-';
    if (negative) whole.remove_prefix(1);
    std::uint64_t magnitude = 0;
    // "-0" is refused since std::to_string writes zero without a sign.
    if (!get_number(whole, &magnitude) || (negative && magnitude == 0)) return false;
    constexpr auto kMax = static_cast<std::uint64_t>(INT64_MAX);
    // A negative value may reach one further than a positive one, to INT64_MIN. Negating in
    // unsigned arithmetic below avoids the signed overflow that negating INT64_MIN's magnitude
    // would be.
    if (magnitude > kMax + (negative ? 1 : 0)) return false;
    *sec = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    // *sec is already set when a bad digit makes this return false, so callers must discard both
    // results on failure. Nine digits give at most 999999999, which fits n.
    const std::string_view digits = field.substr(dot + 1);
    std::int32_t n = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    *nsec = n;
    return true;
}

// Compares name, size and both parts of the time; the name must match in case too, unlike in
// slot_of.
bool same_file(const SaveFile& a, const SaveFile& b) { return a == b; }

}  // namespace

int slot_of(std::string_view name) {
    static constexpr std::string_view kPrefixes[] = {"doomsav", "prbmsav", "woofsav", "dsdasav"};
    // Seven letters of prefix, one digit and ".dsg" make 12. The check also keeps name[7] and both
    // substr calls within the name.
    if (name.size() != 12) return -1;
    for (const std::string_view prefix : kPrefixes) {
        if (!same_text_any_case(name.substr(0, 7), prefix)) continue;
        // The prefixes all differ, so once one has matched, a bad digit or ending settles the
        // answer and the rest need no try. "DoomSav3.dsg" gives 3, "doomsav6.dsg" gives -1.
        if (name[7] < '0' || name[7] > '5' || !same_text_any_case(name.substr(8), ".dsg")) return -1;
        return name[7] - '0';
    }
    return -1;
}

std::string format(const std::vector<Record>& records) {
    std::string out(kFirstLine);
    for (const Record& r : records) {
        put_field(out, r.save.name);
        out += ' ';
        out += std::to_string(r.save.size);
        out += ' ';
        out += std::to_string(r.save.mtime_sec);
        // Pads to the nine digits get_time insists on: 12 s and 34 ns become "12.000000034", seven
        // zeros before the 34.
        std::string nsec = std::to_string(r.save.mtime_nsec);
        out += '.' + std::string(9 - std::min<std::size_t>(9, nsec.size()), '0') + nsec;
        out += ' ';
        // A lone '-' cannot be mistaken for a path, as parse accepts only paths that begin with
        // '/'.
        if (r.addon.empty())
            out += '-';
        else
            put_field(out, r.addon);
        out += '\n';
    }
    return out;
}

std::optional<std::vector<Record>> parse(std::string_view text) {
    if (text.size() > kMaxFileSize || text.substr(0, kFirstLine.size()) != kFirstLine) return std::nullopt;
    text.remove_prefix(kFirstLine.size());
    std::vector<Record> records;
    // Names are compared exactly, so a second record for one name breaks the text while two names
    // differing only in case may both stand.
    std::set<std::string> names;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) return std::nullopt;  // a line cut short
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);

        std::string_view fields[4];
        for (int i = 0; i < 4; ++i) {
            // The first three fields end at a blank and the fourth takes the rest of the line; a
            // blank inside that one is refused by get_field. Two blanks in a row give an empty
            // field, refused below.
            const std::size_t blank = i < 3 ? line.find(' ') : line.size();
            if (blank == std::string_view::npos) return std::nullopt;
            fields[i] = line.substr(0, blank);
            line.remove_prefix(i < 3 ? blank + 1 : blank);
            if (fields[i].empty()) return std::nullopt;
        }
        if (line.find(' ') != std::string_view::npos) return std::nullopt;

        Record r;
        const std::optional<std::string> name = get_field(fields[0]);
        if (!name || slot_of(*name) < 0 || !names.insert(*name).second) return std::nullopt;
        r.save.name = *name;
        if (!get_number(fields[1], &r.save.size)) return std::nullopt;
        if (!get_time(fields[2], &r.save.mtime_sec, &r.save.mtime_nsec)) return std::nullopt;
        if (fields[3] != "-") {
            const std::optional<std::string> addon = get_field(fields[3]);
            if (!addon || addon->empty() || (*addon)[0] != '/') return std::nullopt;
            r.addon = *addon;
        }
        records.push_back(std::move(r));
    }
    return records;
}

std::vector<Record> after_game(const std::vector<Record>& old, const std::vector<SaveFile>& before,
                               const std::vector<SaveFile>& after, const std::optional<std::string>& addon) {
    // Both maps point into the caller's vectors, which outlive them. If a list names a file twice,
    // the later entry wins.
    std::map<std::string, const SaveFile*> was;
    for (const SaveFile& f : before) was[f.name] = &f;
    std::map<std::string, const Record*> recorded;
    for (const Record& r : old) recorded[r.save.name] = &r;

    std::vector<Record> out;
    for (const SaveFile& f : after) {
        const auto w = was.find(f.name);
        const bool left_alone = w != was.end() && same_file(*w->second, f);
        if (!left_alone) {
            // With an unknown add-on the file gets no record, and an earlier record of it is lost
            // too, since it described the old contents. An empty string is different: it records a
            // game without an add-on.
            if (addon) out.push_back({f, *addon});
            continue;
        }
        const auto r = recorded.find(f.name);
        // Being untouched by this game is not enough: the file may have changed between its
        // recording and `before`, so the old record must match it as well.
        if (r != recorded.end() && same_file(r->second->save, f)) out.push_back(*r->second);
    }
    // std::unique removes only neighbours, so the sort has to come first.
    std::sort(out.begin(), out.end(), [](const Record& a, const Record& b) { return a.save.name < b.save.name; });
    // One record a name, should `after` name a file twice.
    out.erase(std::unique(out.begin(), out.end(),
                          [](const Record& a, const Record& b) { return a.save.name == b.save.name; }),
              out.end());
    return out;
}

Slot slot(const std::vector<Record>& records, const std::vector<SaveFile>& saves, int slot_index) {
    Slot s;
    const SaveFile* newest = nullptr;
    bool all_recorded = true;
    std::optional<std::string> addon;
    for (const SaveFile& f : saves) {
        if (slot_of(f.name) != slot_index) continue;
        s.empty = false;
        // Strictly later wins, so of two files with equal times the first in `saves` stays the
        // newest.
        if (newest == nullptr || f.mtime_sec > newest->mtime_sec ||
            (f.mtime_sec == newest->mtime_sec && f.mtime_nsec > newest->mtime_nsec))
            newest = &f;
        const auto r = std::find_if(records.begin(), records.end(),
                                    [&](const Record& rec) { return rec.save.name == f.name; });
        // The first recorded file sets `addon` and later ones must agree with it. The loop goes on
        // after a failure because `newest` still has to see the remaining files.
        if (r == records.end() || !same_file(r->save, f) || (addon && *addon != r->addon)) {
            all_recorded = false;
            continue;
        }
        addon = r->addon;
    }
    if (newest != nullptr) s.newest = newest->name;
    // s.addon set to "" means the saves were made without an add-on; left unset, it means this is
    // not known.
    if (!s.empty && all_recorded) s.addon = addon;
    return s;
}

std::string description(std::string_view save_start) {
    std::string_view text = save_start.substr(0, 24);
    // Without a NUL, find gives npos and all of the up to 24 bytes stay.
    text = text.substr(0, text.find('\0'));
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return std::string(text);
}

}  // namespace save_record
