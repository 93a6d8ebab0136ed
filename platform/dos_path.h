// Pure DOS path helpers: splitting, 8.3 names, short aliases and wildcard
// matching. No file system access; everything here is table-testable.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

// Flags of split_path: which parts the path holds.
enum SplitFlags : int {
    WILDCARDS = 0x01,  // '*' or '?' anywhere in the path
    EXTENSION = 0x02,
    FILENAME = 0x04,
    DIRECTORY = 0x08,
    DRIVE = 0x10,
};

struct PathParts {
    std::string drive;  // "X:" or ""
    std::string dir;    // after the drive, up to and including the last '\' or '/'
    std::string name;   // file name without extension
    std::string ext;    // extension with its dot, or ""
    int flags = 0;      // SplitFlags of the parts found
};

// The drive a DOS path starts with: the letter of a leading "X:" (X in A-Z
// or a-z), upper-cased; 0 when it starts with none. The one rule for a
// drive prefix.
char drive_of(std::string_view path);
// `path` after its drive prefix; all of it when it has none.
std::string_view after_drive(std::string_view path);
// The DOS path "X:\" + `from_root` on drive `letter` (`from_root` without a
// leading '\'; "" for the root itself).
std::string on_drive(char letter, std::string_view from_root);

// Splits like the DOS run-time: the drive is a prefix drive_of takes;
// the extension starts at the last dot of the final part.
PathParts split_path(const std::string& path);

// ASCII upper-casing (bytes outside a-z are left alone).
inline char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
std::string to_upper(std::string_view text);

// True when `name` is a valid 8.3 name: 1-8 name characters, optionally a
// dot and 1-3 extension characters, only characters DOS allows in names.
// Lower-case letters count as valid (DOS reports them upper-cased).
bool is_valid_83(std::string_view name);

// True when DOS takes `name` for a device whatever its extension and case:
// CON, PRN, AUX, NUL, CLOCK$, COM1 to COM9, LPT1 to LPT9 and EMMXXXX0 (the
// expanded memory driver), so "con.wad" opens the console, not a file.
bool is_device_name(const std::string& name);

// The DOS names of one folder's entries, in the same order as `host_names`.
// Valid 8.3 names are upper-cased; every other name (and a second name that
// differs from an earlier one only by case) gets an alias "BASE~N.EXT" with
// the smallest N not already taken. Numbers are handed out in byte order of
// the host names, so the same folder contents always give the same aliases.
std::vector<std::string> dos_names(const std::vector<std::string>& host_names);

// The DOS names of a folder in one block of text: no allocation per name.
struct FolderNames {
    struct Span {
        std::uint32_t at;
        std::uint32_t size;
    };
    std::string text;
    std::vector<Span> spans;           // name i is text[spans[i].at, +size)
    std::vector<std::uint32_t> order;  // the names' indices in ascending DOS name order

    std::string_view operator[](std::size_t i) const { return std::string_view(text).substr(spans[i].at, spans[i].size); }
};
// What dos_names gives, for names held elsewhere, with their DOS name order.
// One sort of the names does the work in the usual folders: of the 8.3 names
// among themselves, or of the others in byte order for their numbers.
FolderNames folder_names(const std::vector<std::string_view>& host_names);

// Case-insensitive DOS wildcard match of an 8.3 name against a pattern: the
// name part and the extension part are matched separately; '?' matches any
// one character (or nothing at the end of a part); '*' matches the rest of
// its part. So "*.WAD" matches "A.wad", and "*" only names without extension,
// while "*.*" matches everything.
bool wildcard_match(std::string_view pattern, std::string_view name);

// A wildcard pattern made ready once for matching many names, as
// wildcard_match does.
class Wildcard {
public:
    explicit Wildcard(std::string_view pattern);
    bool matches(std::string_view name) const;

private:
    char base_[8];  // upper-cased; '?' matches anything, ' ' the end of the part
    char ext_[3];
};

}  // namespace dos
