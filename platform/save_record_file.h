// The DOOM folder's saved games and the menu's record of their add-ons, on
// the host (the text and the decisions: save_record.h). The record is written
// as tarnwick-setup writes its files (user_files.h); one that is missing,
// broken, not a plain file or that another user could change reads as no
// record at all.
#pragma once

#include <string>
#include <vector>

#include "save_record.h"

namespace save_record {

// The save files in the host folder (regular files, links followed), in no
// particular order; none when it cannot be read.
std::vector<SaveFile> list_saves(const std::string& folder);

// The records of the folder's record file; none when there is none to trust.
std::vector<Record> read(const std::string& folder);

// Makes the folder's record file hold `records` (nothing is written when it
// already does). "" or why not.
std::string write(const std::string& folder, const std::vector<Record>& records);

// The first `count` bytes of the file `name` in the folder (fewer when it is
// shorter); "" when it cannot be read.
std::string read_start(const std::string& folder, const std::string& name, std::size_t count);

}  // namespace save_record
