// Whether a host file is an MS-DOS program (run under DOSBox, not natively).
// On its own so that tarnwick-setup, which links only the DOS names, tells
// an original game's DOOM.EXE by the same rule as the launch.
#pragma once

#include <string>
#include <string_view>

namespace dosbox {

// True when the file starts with an MZ header or is named *.COM.
bool is_dos_program(const std::string& host_path);
// The same rule from the file's name and its first bytes (two are enough).
bool is_dos_program(const std::string& name, std::string_view first_bytes);

}  // namespace dosbox
