// The desktop entry tarnwick-setup adds for a DOOM folder, with the rules
// of the desktop entry format for its values.
#pragma once

#include <string>

namespace setup {

// The desktop entry for a DOOM folder: starts `program` there, with `option`
// as its one argument unless that is empty.
std::string desktop_text(const std::string& folder, const std::string& program, const std::string& icon,
                         const std::string& option = {});
// Its file name: "tarnwick-" and the folder's path from `home` (or "tarnwick--"
// and the path from /), folders joined by '-', ASCII letters and digits kept,
// '_' written "__" and every other byte '_' and two hex digits: each folder
// an entry of its own.
std::string desktop_file_name(const std::string& folder, const std::string& home);
// Why `text` cannot stand in a desktop entry ("" when it can): a control
// character (tabs and line ends too: a name shown on one line), or bytes
// that are not UTF-8.
std::string desktop_problem(const std::string& text);
// A string value of a desktop entry: \\, \n, \t and \r escaped.
std::string desktop_string(const std::string& text);
// One argument of a desktop entry's Exec key: quoted when it holds a blank or
// a reserved character, '%' doubled, then escaped as a string value.
std::string desktop_exec_arg(const std::string& arg);

}  // namespace setup
