// Which add-on each saved game in the DOOM folder was made with: the text of
// the menu's record file, and the decisions made on it. Pure: no host calls
// (save_record_file.h reads and writes the folder).
//
// A record names one save file by its host name, with the size and
// modification time it had when recorded, and the add-on's host path (empty
// for a game without an add-on). It holds only while the file is still that
// size and time: a save changed outside the menu has no record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace save_record {

// The record file in the DOOM folder: an 8.3 name of the menu's own.
inline constexpr char kFileName[] = "TARNSAVE.TXT";
// A record file longer than this is broken.
inline constexpr std::size_t kMaxFileSize = 64 * 1024;

// A save file as the folder shows it.
struct SaveFile {
    std::string name;  // host name in the DOOM folder
    std::uint64_t size = 0;
    std::int64_t mtime_sec = 0;
    std::int32_t mtime_nsec = 0;  // 0 .. 999999999
    bool operator==(const SaveFile&) const = default;
};

struct Record {
    SaveFile save;
    std::string addon;  // the add-on's host path; "" when the game ran without one
    bool operator==(const Record&) const = default;
};

// The menu's slot (0 for "Saved Game 1" .. 5) a file name stands for, in any
// case of letters: the engines' save names with the slot's digit, the MS-DOS
// game's and chocolate-doom's/crispy-doom's DOOMSAVn.DSG, prboom(-plus)'s
// PRBMSAVn.DSG, woof's WOOFSAVn.DSG and dsda-doom's DSDASAVn.DSG. -1 for
// any other name.
int slot_of(std::string_view name);

// The record file's text: a first line that marks it, then one line a record.
std::string format(const std::vector<Record>& records);
// Reads a text `format` makes; nullopt for anything else (a broken record is
// no record at all, never a part of one).
std::optional<std::vector<Record>> parse(std::string_view text);

// The records after a game the menu started with `addon` (nullopt: which
// add-on is not known, so nothing it saved is recorded): every save file that
// is new or changed since `before` is recorded with it; the records of files
// the game left alone stay while they hold; records of files gone are dropped.
// In order of the file names.
std::vector<Record> after_game(const std::vector<Record>& old, const std::vector<SaveFile>& before,
                               const std::vector<SaveFile>& after, const std::optional<std::string>& addon);

// What the menu knows of one slot now.
struct Slot {
    bool empty = true;                 // no save file for it
    std::optional<std::string> addon;  // set when the slot has a record that holds
    std::string newest;                // the host name of its newest save file, "" when empty
};
// A slot has a record only when every save file for it has one that holds
// and all of them name the same add-on, so that whichever the engine loads
// (its own name, a case twin) was made with it.
Slot slot(const std::vector<Record>& records, const std::vector<SaveFile>& saves, int slot_index);

// The description a vanilla save begins with (its first 24 bytes, up to a
// NUL), trailing blanks dropped; bytes as they are.
std::string description(std::string_view save_start);

}  // namespace save_record
