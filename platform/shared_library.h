// Libraries loaded when first needed rather than at start: the window
// library when the window backend starts, the picture library when a script
// first asks for a snapshot. A run that never needs one never loads it.
#pragma once

#include <functional>
#include <string>

namespace shared_library {

struct Loaded {
    bool ok = false;
    std::string why;  // when not ok: the reason in plain words
};

// Loads `file` for the life of the process (its names kept out of the
// program's own lookups) and hands it to `look_up`, which fills a table of
// the library's functions and returns the name of the first one missing (""
// when none is). Not ok when the library cannot be loaded or lacks a
// function; `what` names it in the reason ("window library").
Loaded load(const char* file, const char* what, const std::function<std::string(void* library)>& look_up);

// The address of the function `name` of a library load() handed over; null
// when it has none.
void* function(void* library, const char* name);

}  // namespace shared_library
