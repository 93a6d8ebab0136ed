// Host names and paths made safe to print. A file name can come from a
// download and hold any byte but '/' and NUL; printed raw, an escape sequence
// in it would move the cursor, clear or retitle the user's terminal.
#pragma once

#include <string>
#include <string_view>

namespace host_text {

// `name` unchanged when it holds nothing a terminal would act on; otherwise
// quoted as GNU ls quotes for the shell: printable runs in single quotes
// (' written as '\''), the rest as $'...' with C escapes (\a \b \t \n \v \f
// \r) or three octal digits. Escaped: C0 controls, DEL, the C1 controls
// (U+0080 to U+009F), the direction controls (U+061C, U+200E, U+200F,
// U+202A to U+202E, U+2066 to U+2069: after U+202E a name reads backwards)
// and bytes that are not part of valid UTF-8.
std::string quoted(std::string_view name);

// `path` as one word for a shell command the user may copy, safe to print:
// `quoted(path)` when that escapes anything (sh reads it back as the same
// name), else the path in single quotes (' written as '\'').
std::string shell_word(std::string_view path);

// `text` for a window title: every byte `quoted` would escape becomes U+FFFD,
// so the title shows where a control character was and holds none.
std::string visible(std::string_view text);

// `text` with every byte that is not part of a well-formed UTF-8 sequence
// (overlong forms, surrogates and values above U+10FFFF included) replaced
// by U+FFFD; controls are kept.
std::string valid_utf8(std::string_view text);

}  // namespace host_text
