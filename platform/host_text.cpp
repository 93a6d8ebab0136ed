#include "host_text.h"

#include <cstddef>
#include <cstdint>

namespace host_text {
namespace {

// Length of the well-formed UTF-8 sequence at text[i], or 0 when there is none.
std::size_t utf8_length(std::string_view text, std::size_t i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) return 1;
    std::size_t n = 0;
    std::uint32_t cp = 0;
    if ((b & 0xE0) == 0xC0) { n = 2; cp = b & 0x1F; }
    else if ((b & 0xF0) == 0xE0) { n = 3; cp = b & 0x0F; }
    else if ((b & 0xF8) == 0xF0) { n = 4; cp = b & 0x07; }
    else return 0;
    // A sequence cut short by the end of the text is refused before the loop could read past it.
    if (i + n > text.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const auto c = static_cast<unsigned char>(text[i + k]);
        if ((c & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    // Overlong forms, surrogates, beyond Unicode.
    static const std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    // kMin is indexed by the sequence length: C0 AF decodes to 0x2F, under the two-byte minimum
    // 0x80, so it is refused.
    if (cp < kMin[n] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return 0;
    return n;
}

// True for the n-byte sequence at text[i] when it is a Unicode direction
// control: U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069.
// A terminal reorders the text after one, so a name shows as another.
bool direction_control(std::string_view text, std::size_t i, std::size_t n) {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    if (n == 2) return at(0) == 0xD8 && at(1) == 0x9C;
    if (n != 3 || at(0) != 0xE2) return false;
    const unsigned c = at(2);
    if (at(1) == 0x80) return c == 0x8E || c == 0x8F || (c >= 0xAA && c <= 0xAE);
    return at(1) == 0x81 && c >= 0xA6 && c <= 0xA9;
}

// Length of the valid, printable UTF-8 sequence at text[i], or 0 when the
// byte there is one to escape: C0 controls, DEL, the C1 controls (U+0080 to
// U+009F, "\xC2\x80" to "\xC2\x9F"), the bytes of a direction control
// and bytes that are not valid UTF-8.
std::size_t printable_length(std::string_view text, std::size_t i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x20 || b == 0x7F) return 0;
    const std::size_t n = utf8_length(text, i);
    if (n == 2 && b == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F) return 0;
    if (direction_control(text, i, n)) return 0;
    return n;
}

// `text` with each byte that starts no sequence `length` accepts replaced
// by U+FFFD.
template <typename Length>
std::string replaced(std::string_view text, Length length) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = length(text, i);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            // Advancing by one byte finds a valid character right after a bad one: C2 41 gives
            // U+FFFD, then A.
            ++i;
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
    }
    return out;
}

bool clean(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = printable_length(text, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

void escape_byte(std::string* out, unsigned char b) {
    switch (b) {
        case '\a': *out += "\\a"; return;
        case '\b': *out += "\\b"; return;
        case '\t': *out += "\\t"; return;
        case '\n': *out += "\\n"; return;
        case '\v': *out += "\\v"; return;
        case '\f': *out += "\\f"; return;
        case '\r': *out += "\\r"; return;
        default: break;
    }
    // Always three digits, so a digit that follows in the name is not taken into the escape: 0x1B
    // gives \033.
    const char digits[] = {'\\', static_cast<char>('0' + (b >> 6)), static_cast<char>('0' + ((b >> 3) & 7)),
                           static_cast<char>('0' + (b & 7))};
    out->append(digits, sizeof digits);
}

}  // namespace

std::string quoted(std::string_view name) {
    if (clean(name)) return std::string(name);
    std::string out;
    bool in_plain = false, in_escape = false;
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t n = printable_length(name, i);
        if (n == 0) {
            // At most one kind of quote is open at a time, and the shell joins the adjoining
            // pieces into one word: a, newline, b gives 'a'$'\n''b'.
            if (in_plain) { out += '\''; in_plain = false; }
            if (!in_escape) { out += "$'"; in_escape = true; }
            escape_byte(&out, static_cast<unsigned char>(name[i]));
            ++i;
            continue;
        }
        if (in_escape) { out += '\''; in_escape = false; }
        if (!in_plain) { out += '\''; in_plain = true; }
        // Closes the quotes, adds an escaped quote and reopens them, so in_plain stays true.
        if (name[i] == '\'') out += "'\\''";
        else out.append(name.substr(i, n));
        i += n;
    }
    if (in_plain || in_escape) out += '\'';
    return out;
}

std::string shell_word(std::string_view path) {
    // A clean path cannot go through quoted, which would return it bare, leaving spaces to split
    // the word.
    if (!clean(path)) return quoted(path);
    std::string word = "'";
    for (char c : path) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

std::string visible(std::string_view text) { return replaced(text, printable_length); }

std::string valid_utf8(std::string_view text) { return replaced(text, utf8_length); }

}  // namespace host_text
