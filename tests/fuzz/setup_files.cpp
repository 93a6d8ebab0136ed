// A file's text as tarnwick-setup reads it back, and the desktop entry names
// it gives folders. Properties: a stamped text is its own unchanged, and
// changing any one byte of it makes it no longer so; a text without the
// marker in its first three lines is the user's; two different folders never
// share an entry name; an entry name is a plain file name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "setup.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    const setup::Origin origin = setup::origin_of(text);
    const std::string stamped = setup::stamped(text);
    if (origin == setup::Origin::User) {
        // Nothing to stamp, so nothing is claimed.
        check(stamped == text || setup::origin_of(stamped) == setup::Origin::Made);
    }
    if (setup::origin_of(stamped) == setup::Origin::Made && !stamped.empty()) {
        std::string edited = stamped;
        const std::size_t at = size % edited.size();
        edited[at] = static_cast<char>(edited[at] ^ (1 + (size % 255)));
        check(setup::origin_of(edited) != setup::Origin::Made);
    }

    // Two folder names from the input, split at its first NUL.
    const std::size_t nul = text.find('\0');
    if (nul != std::string::npos) {
        const std::string a = text.substr(0, nul), b = text.substr(nul + 1);
        if (a.find('\0') == std::string::npos && b.find('\0') == std::string::npos && !a.empty() && !b.empty() &&
            a.find('/') == std::string::npos && b.find('/') == std::string::npos && a != "." && a != ".." &&
            b != "." && b != "..") {
            const std::string na = setup::desktop_file_name("/home/u/" + a, "/home/u");
            const std::string nb = setup::desktop_file_name("/home/u/" + b, "/home/u");
            check((na == nb) == (a == b));
            check(na != setup::desktop_file_name("/" + a, "/home/u"));
            for (char c : na)
                check((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                      c == '-' || c == '.');
        }
    }
    return 0;
}
