/*
 * Turns SDL key and text events into 16-bit BIOS key codes, with the scan code in the high byte
 * and the character in the low byte. A key press whose code depends only on the key and its
 * modifiers is pushed at once, and the text SDL may send for it is then dropped. Other presses
 * only leave their scan code pending, and the text event that follows supplies the character. The
 * translator therefore relies on events being fed in the order they arrive, because the pending
 * scan and the swallow flag carry over from one call to the next.
 */
#include "host_keys.h"

#include "keyboard.h"

namespace host {

namespace {

// The Latin-1 range U+00A0-U+00FF in the PC's character set (code page
// 437); 0 where it has no such character.
constexpr std::uint8_t kLatin1ToPc[96] = {
    0xFF, 0xAD, 0x9B, 0x9C, 0x00, 0x9D, 0x00, 0x00, 0x00, 0x00, 0xA6, 0xAE, 0xAA, 0x00, 0x00, 0x00,
    0xF8, 0xF1, 0xFD, 0x00, 0x00, 0xE6, 0x00, 0xFA, 0x00, 0x00, 0xA7, 0xAF, 0xAC, 0xAB, 0x00, 0xA8,
    0x00, 0x00, 0x00, 0x00, 0x8E, 0x8F, 0x92, 0x80, 0x00, 0x90, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0xA5, 0x00, 0x00, 0x00, 0x00, 0x99, 0x00, 0x00, 0x00, 0x00, 0x00, 0x9A, 0x00, 0x00, 0xE1,
    0x85, 0xA0, 0x83, 0x00, 0x84, 0x86, 0x91, 0x87, 0x8A, 0x82, 0x88, 0x89, 0x8D, 0xA1, 0x8C, 0x8B,
    0x00, 0xA4, 0x95, 0xA2, 0x93, 0x00, 0x94, 0xF6, 0x00, 0x97, 0xA3, 0x96, 0x81, 0x00, 0x00, 0x98,
};

// Decodes one UTF-8 code point; advances `s`. Malformed bytes give 0xFFFD.
std::uint32_t next_code_point(const char*& s) {
    const auto b = static_cast<unsigned char>(*s++);
    if (b < 0x80) return b;
    // The lead byte tells how many continuation bytes follow; a stray continuation byte
    // (0x80-0xBF) gives -1 and is consumed alone.
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    if (extra < 0) return 0xFFFD;
    // Keeps the payload bits of the lead byte: for 0xC3 0xA9, 0xC3 & 0x1F is 3, and 3 << 6 | 0x29
    // gives 0xE9.
    std::uint32_t cp = b & (0x3F >> extra);
    for (; extra > 0; --extra) {
        const auto c = static_cast<unsigned char>(*s);
        // The offending byte is not consumed, so decoding resumes there. A terminating NUL also
        // fails this test, so a cut-off sequence never runs past the end of the string.
        if ((c & 0xC0) != 0x80) return 0xFFFD;
        cp = cp << 6 | (c & 0x3F);
        ++s;
    }
    return cp;
}

// Keys that yield no code of their own; Print Screen, Pause and the menu key are treated this way
// too.
bool is_modifier(SDL_Scancode sc) {
    switch (sc) {
        case SDL_SCANCODE_LSHIFT: case SDL_SCANCODE_RSHIFT: case SDL_SCANCODE_LCTRL:
        case SDL_SCANCODE_RCTRL: case SDL_SCANCODE_LALT: case SDL_SCANCODE_RALT:
        case SDL_SCANCODE_LGUI: case SDL_SCANCODE_RGUI: case SDL_SCANCODE_CAPSLOCK:
        case SDL_SCANCODE_NUMLOCKCLEAR: case SDL_SCANCODE_SCROLLLOCK: case SDL_SCANCODE_MODE:
        case SDL_SCANCODE_APPLICATION: case SDL_SCANCODE_PRINTSCREEN: case SDL_SCANCODE_PAUSE:
            return true;
        default:
            return false;
    }
}

// A low byte of 0 marks a key without a character: with_scan(0x35, '/') is 0x352F, with_scan(0x47)
// is 0x4700.
std::uint16_t with_scan(std::uint8_t scan, std::uint8_t ch = 0) {
    return static_cast<std::uint16_t>(scan << 8 | ch);
}

// F1-F12 with Shift, Ctrl or Alt, as the BIOS reports them.
std::uint16_t function_key(int n, SDL_Keymod mod) {
    if (n <= 10) {
        // With several modifiers held, Alt wins over Ctrl and Ctrl over Shift. F1 gives 0x6800
        // with Alt, 0x5E00 with Ctrl and 0x5400 with Shift.
        if (mod & KMOD_ALT) return with_scan(static_cast<std::uint8_t>(0x67 + n));
        if (mod & KMOD_CTRL) return with_scan(static_cast<std::uint8_t>(0x5D + n));
        if (mod & KMOD_SHIFT) return with_scan(static_cast<std::uint8_t>(0x53 + n));
        return kbd::function_key(n);
    }
    // F11 and F12 do not continue the ranges of F1-F10, so they count from bases of their own:
    // Alt+F12 is 0x8C00.
    const int k = n - 11;  // 0 for F11, 1 for F12
    if (mod & KMOD_ALT) return with_scan(static_cast<std::uint8_t>(0x8B + k));
    if (mod & KMOD_CTRL) return with_scan(static_cast<std::uint8_t>(0x89 + k));
    if (mod & KMOD_SHIFT) return with_scan(static_cast<std::uint8_t>(0x87 + k));
    return kbd::function_key(n);
}

// Keys whose code is fixed by the key alone; 0 for the others.
std::uint16_t fixed_code(SDL_Scancode sc, SDL_Keymod mod) {
    const bool numlock = (mod & KMOD_NUM) != 0;
    // Num Lock alone decides between digit and cursor key, Shift is not looked at: keypad 7 is
    // 0x4737 with it on and 0x4700 with it off.
    auto keypad = [&](std::uint8_t scan, char digit) {
        return numlock ? with_scan(scan, static_cast<std::uint8_t>(digit)) : with_scan(scan);
    };
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return function_key(sc - SDL_SCANCODE_F1 + 1, mod);
    switch (sc) {
        case SDL_SCANCODE_ESCAPE: return kbd::kEsc;
        case SDL_SCANCODE_RETURN: case SDL_SCANCODE_RETURN2: case SDL_SCANCODE_KP_ENTER: return kbd::kEnter;
        case SDL_SCANCODE_BACKSPACE: return kbd::kBackspace;
        case SDL_SCANCODE_TAB: return (mod & KMOD_SHIFT) ? with_scan(0x0F) : kbd::kTab;
        case SDL_SCANCODE_UP: return kbd::kUp;
        case SDL_SCANCODE_DOWN: return kbd::kDown;
        case SDL_SCANCODE_LEFT: return kbd::kLeft;
        case SDL_SCANCODE_RIGHT: return kbd::kRight;
        case SDL_SCANCODE_HOME: return kbd::kHome;
        case SDL_SCANCODE_END: return kbd::kEnd;
        case SDL_SCANCODE_PAGEUP: return kbd::kPgUp;
        case SDL_SCANCODE_PAGEDOWN: return kbd::kPgDn;
        case SDL_SCANCODE_INSERT: return kbd::kIns;
        case SDL_SCANCODE_DELETE: return kbd::kDel;
        case SDL_SCANCODE_KP_7: return keypad(0x47, '7');
        case SDL_SCANCODE_KP_8: return keypad(0x48, '8');
        case SDL_SCANCODE_KP_9: return keypad(0x49, '9');
        case SDL_SCANCODE_KP_4: return keypad(0x4B, '4');
        case SDL_SCANCODE_KP_5: return keypad(0x4C, '5');
        case SDL_SCANCODE_KP_6: return keypad(0x4D, '6');
        case SDL_SCANCODE_KP_1: return keypad(0x4F, '1');
        case SDL_SCANCODE_KP_2: return keypad(0x50, '2');
        case SDL_SCANCODE_KP_3: return keypad(0x51, '3');
        case SDL_SCANCODE_KP_0: return keypad(0x52, '0');
        case SDL_SCANCODE_KP_PERIOD: return keypad(0x53, '.');
        case SDL_SCANCODE_KP_DIVIDE: return with_scan(0x35, '/');
        case SDL_SCANCODE_KP_MULTIPLY: return with_scan(0x37, '*');
        case SDL_SCANCODE_KP_MINUS: return with_scan(0x4A, '-');
        case SDL_SCANCODE_KP_PLUS: return with_scan(0x4E, '+');
        default: return 0;
    }
}

}  // namespace

std::uint8_t pc_scan(SDL_Scancode sc) {
    // SDL names a key by what it types on the US layout; the scan code is
    // that of the US key for the character.
    char us = 0;
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) {
        us = static_cast<char>('a' + (sc - SDL_SCANCODE_A));
    } else if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_0) {
        // SDL orders the digit row 1 to 9 and then 0, so 0 is the last index, 9.
        us = "1234567890"[sc - SDL_SCANCODE_1];
    } else {
        switch (sc) {
            case SDL_SCANCODE_SPACE: us = ' '; break;
            case SDL_SCANCODE_MINUS: us = '-'; break;
            case SDL_SCANCODE_EQUALS: us = '='; break;
            case SDL_SCANCODE_LEFTBRACKET: us = '['; break;
            case SDL_SCANCODE_RIGHTBRACKET: us = ']'; break;
            case SDL_SCANCODE_BACKSLASH: case SDL_SCANCODE_NONUSHASH: us = '\\'; break;
            case SDL_SCANCODE_SEMICOLON: us = ';'; break;
            case SDL_SCANCODE_APOSTROPHE: us = '\''; break;
            case SDL_SCANCODE_GRAVE: us = '`'; break;
            case SDL_SCANCODE_COMMA: us = ','; break;
            case SDL_SCANCODE_PERIOD: us = '.'; break;
            case SDL_SCANCODE_SLASH: us = '/'; break;
            // The 102nd key, beside the left Shift, has no place on the US layout.
            case SDL_SCANCODE_NONUSBACKSLASH: return 0x56;
            // Keys that type no character take the scan from their unmodified fixed code; a key
            // unknown there too gives 0.
            default: return static_cast<std::uint8_t>(fixed_code(sc, KMOD_NONE) >> 8);
        }
    }
    return static_cast<std::uint8_t>(kbd::us_key(us) >> 8);
}

void KeyTranslator::feed(const SDL_Event& e, std::vector<std::uint16_t>& out) {
    if (e.type == SDL_TEXTINPUT) {
        text(e.text.text, out);
        return;
    }
    if (e.type != SDL_KEYDOWN) return;
    // Text still awaited from the previous key must not be paired with this one, nor swallowed on
    // its behalf. This happens for modifier presses as well.
    flush();
    const SDL_Scancode sc = e.key.keysym.scancode;
    const auto mod = static_cast<SDL_Keymod>(e.key.keysym.mod);
    swallow_text_ = false;
    if (is_modifier(sc)) return;
    if (const std::uint16_t code = fixed_code(sc, mod)) {
        out.push_back(code);
        // Keys such as keypad digits also send text, which would otherwise put the same key in
        // twice.
        swallow_text_ = true;
        return;
    }
    const std::uint8_t scan = pc_scan(sc);
    const SDL_Keycode key = e.key.keysym.sym;
    // The letter comes from the layout's key symbol while the scan comes from the key's position,
    // so Ctrl+A has low byte 1 wherever the layout puts A.
    const bool letter = key >= SDLK_a && key <= SDLK_z;
    if ((mod & KMOD_CTRL) != 0) {
        // Ctrl+letter is the control character; the desktop sends no text for it.
        out.push_back(with_scan(scan, letter ? static_cast<std::uint8_t>(key - SDLK_a + 1) : 0));
        swallow_text_ = true;
        return;
    }
    if ((mod & KMOD_LALT) != 0) {
        // Alt+key: scan code alone. (Right Alt is AltGr on many layouts and types text.)
        out.push_back(with_scan(scan));
        swallow_text_ = true;
        return;
    }
    // Nothing is pushed yet: a press that never brings text, such as a dead key, yields no code.
    pending_ = true;
    pending_scan_ = scan;
}

void KeyTranslator::text(const char* utf8, std::vector<std::uint16_t>& out) {
    // Drops one whole text event, then accepts text again.
    if (swallow_text_) {
        swallow_text_ = false;
        return;
    }
    for (const char* s = utf8; *s != '\0';) {
        const std::uint32_t cp = next_code_point(s);
        std::uint16_t code = 0;
        if (cp >= 0x20 && cp < 0x7F) {
            // As the US keyboard would give it: '?' is 0x353F wherever the layout puts it.
            code = kbd::us_key(static_cast<char>(cp));
        } else if (cp >= 0xA0 && cp <= 0xFF && kLatin1ToPc[cp - 0xA0] != 0) {
            // U+00E9 becomes 0x82, so a pending scan of 0x03 gives 0x0382; without a pending key
            // the high byte is 0.
            code = with_scan(pending_ ? pending_scan_ : 0, kLatin1ToPc[cp - 0xA0]);
        } else if (pending_ && pending_scan_ != 0) {
            // A character the PC set lacks, such as the euro sign, still reports its key by scan
            // code alone; with no key pending it is dropped.
            code = with_scan(pending_scan_);
        }
        // Only the first character of a text belongs to the pressed key; later ones must not
        // repeat its scan code.
        pending_ = false;
        if (code != 0) out.push_back(code);
    }
    // Needed for an empty text, where the loop body never runs.
    pending_ = false;
}

// Forgets the half-finished key without pushing a code for it; text arriving afterwards is handled
// as text without a key.
void KeyTranslator::flush() {
    pending_ = false;
    swallow_text_ = false;
}

}  // namespace host
