// Window keyboard events to PC key codes, and the keyboard BIOS buffer.
#include <SDL.h>
#include <iconv.h>

#include <cstring>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "script.h"
#include "video_sdl.h"

namespace {

SDL_Event key_down(SDL_Scancode sc, SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    return e;
}

SDL_Event text_input(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
    return e;
}

// One key press as the desktop reports it: the key, then (when the layout
// makes text of it) its text, in one batch. Returns the codes it typed.
std::vector<int> press(SDL_Scancode sc, SDL_Keycode sym, Uint16 mod, const char* text) {
    video_sdl::backend().handle_event(key_down(sc, sym, mod));
    if (text != nullptr) video_sdl::backend().handle_event(text_input(text));
    video_sdl::backend().end_of_events();
    // Taken without polling: an idle poll waits a moment, and the codes are all there.
    std::vector<int> codes;
    while (kbd::waiting() > 0) codes.push_back(bioskey(0));
    return codes;
}

struct KeyCase {
    const char* what;
    SDL_Scancode sc;
    SDL_Keycode sym;
    Uint16 mod;
    const char* text;
    int code;
};

class Keys : public HostTest {};

TEST_F(Keys, EveryKindOfKeyGivesItsPcCode) {
    const KeyCase cases[] = {
        {"e", SDL_SCANCODE_E, SDLK_e, KMOD_NONE, "e", 0x1265},
        {"E", SDL_SCANCODE_E, SDLK_e, KMOD_LSHIFT, "E", 0x1245},
        {"g", SDL_SCANCODE_G, SDLK_g, KMOD_NONE, "g", 0x2267},
        {"space", SDL_SCANCODE_SPACE, SDLK_SPACE, KMOD_NONE, " ", 0x3920},
        {"1", SDL_SCANCODE_1, SDLK_1, KMOD_NONE, "1", 0x0231},
        {"? on a US keyboard", SDL_SCANCODE_SLASH, SDLK_SLASH, KMOD_LSHIFT, "?", 0x353F},
        {"? on a German keyboard (Shift+sharp s)", SDL_SCANCODE_MINUS, SDLK_MINUS, KMOD_LSHIFT, "?", 0x353F},
        {"a on a French keyboard (the Q key)", SDL_SCANCODE_Q, SDLK_a, KMOD_NONE, "a", 0x1E61},
        {"@ by AltGr+Q on a German keyboard", SDL_SCANCODE_Q, SDLK_q, KMOD_RALT, "@", 0x0340},
        {"e acute", SDL_SCANCODE_2, SDLK_2, KMOD_NONE, "\xC3\xA9", 0x0382},
        {"Ctrl+A", SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL, nullptr, 0x1E01},
        {"Ctrl+C", SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL, nullptr, 0x2E03},
        {"Ctrl+Z", SDL_SCANCODE_Z, SDLK_z, KMOD_RCTRL, nullptr, 0x2C1A},
        {"Ctrl+E, should the desktop send its text", SDL_SCANCODE_E, SDLK_e, KMOD_LCTRL, "e", 0x1205},
        {"a character outside Latin-1: the scan code alone", SDL_SCANCODE_1, SDLK_1, KMOD_NONE, "\xE3\x84\x85",
         0x0200},
        {"Alt+E", SDL_SCANCODE_E, SDLK_e, KMOD_LALT, "e", 0x1200},
        {"Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE, nullptr, 0x1C0D},
        {"keypad Enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NONE, nullptr, 0x1C0D},
        {"Esc", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NONE, nullptr, 0x011B},
        {"Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_NONE, nullptr, 0x0E08},
        {"Tab", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_NONE, nullptr, 0x0F09},
        {"Shift+Tab", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT, nullptr, 0x0F00},
        {"F1", SDL_SCANCODE_F1, SDLK_F1, KMOD_NONE, nullptr, 0x3B00},
        {"F10", SDL_SCANCODE_F10, SDLK_F10, KMOD_NONE, nullptr, 0x4400},
        {"F11", SDL_SCANCODE_F11, SDLK_F11, KMOD_NONE, nullptr, 0x8500},
        {"F12", SDL_SCANCODE_F12, SDLK_F12, KMOD_NONE, nullptr, 0x8600},
        {"Shift+F1", SDL_SCANCODE_F1, SDLK_F1, KMOD_LSHIFT, nullptr, 0x5400},
        {"Up", SDL_SCANCODE_UP, SDLK_UP, KMOD_NONE, nullptr, 0x4800},
        {"Down", SDL_SCANCODE_DOWN, SDLK_DOWN, KMOD_NONE, nullptr, 0x5000},
        {"Left", SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_NONE, nullptr, 0x4B00},
        {"Right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, KMOD_NONE, nullptr, 0x4D00},
        {"Home", SDL_SCANCODE_HOME, SDLK_HOME, KMOD_NONE, nullptr, 0x4700},
        {"End", SDL_SCANCODE_END, SDLK_END, KMOD_NONE, nullptr, 0x4F00},
        {"Page Up", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, KMOD_NONE, nullptr, 0x4900},
        {"Page Down", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, KMOD_NONE, nullptr, 0x5100},
        {"Insert", SDL_SCANCODE_INSERT, SDLK_INSERT, KMOD_NONE, nullptr, 0x5200},
        {"Delete", SDL_SCANCODE_DELETE, SDLK_DELETE, KMOD_NONE, nullptr, 0x5300},
        // Num Lock on: the digit as character; the desktop also sends it as text.
        {"KP7 Num Lock on", SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NUM, "7", 0x4737},
        {"KP8 Num Lock on", SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM, "8", 0x4838},
        {"KP9 Num Lock on", SDL_SCANCODE_KP_9, SDLK_KP_9, KMOD_NUM, "9", 0x4939},
        {"KP1 Num Lock on", SDL_SCANCODE_KP_1, SDLK_KP_1, KMOD_NUM, "1", 0x4F31},
        {"KP2 Num Lock on", SDL_SCANCODE_KP_2, SDLK_KP_2, KMOD_NUM, "2", 0x5032},
        {"KP3 Num Lock on", SDL_SCANCODE_KP_3, SDLK_KP_3, KMOD_NUM, "3", 0x5133},
        {"KP0 Num Lock on", SDL_SCANCODE_KP_0, SDLK_KP_0, KMOD_NUM, "0", 0x5230},
        // Num Lock off: the scan code of the key it stands for, no character.
        {"KP7 Num Lock off", SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NONE, nullptr, 0x4700},
        {"KP8 Num Lock off", SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NONE, nullptr, 0x4800},
        {"KP9 Num Lock off", SDL_SCANCODE_KP_9, SDLK_KP_9, KMOD_NONE, nullptr, 0x4900},
        {"KP1 Num Lock off", SDL_SCANCODE_KP_1, SDLK_KP_1, KMOD_NONE, nullptr, 0x4F00},
        {"KP2 Num Lock off", SDL_SCANCODE_KP_2, SDLK_KP_2, KMOD_NONE, nullptr, 0x5000},
        {"KP3 Num Lock off", SDL_SCANCODE_KP_3, SDLK_KP_3, KMOD_NONE, nullptr, 0x5100},
        {"KP period Num Lock off", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, KMOD_NONE, nullptr, 0x5300},
        {"keypad /", SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE, KMOD_NUM, "/", 0x352F},
    };
    for (const KeyCase& c : cases) {
        EXPECT_EQ(press(c.sc, c.sym, c.mod, c.text), std::vector<int>{c.code}) << c.what;
    }
}

// The code a script's "key NAME" types; 0 when the line does not parse.
int scripted(const std::string& name) {
    std::vector<script::Event> events;
    std::string error;
    if (!script::parse("key " + name + "\n", events, error) || events.size() != 1) return 0;
    return events[0].code;
}

// The physical key of the US layout that types `plain` without Shift.
SDL_Scancode us_physical_key(char plain) {
    if (plain >= 'a' && plain <= 'z') return static_cast<SDL_Scancode>(SDL_SCANCODE_A + (plain - 'a'));
    if (plain >= '1' && plain <= '9') return static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (plain - '1'));
    switch (plain) {
        case '0': return SDL_SCANCODE_0;
        case '-': return SDL_SCANCODE_MINUS;
        case '=': return SDL_SCANCODE_EQUALS;
        case '[': return SDL_SCANCODE_LEFTBRACKET;
        case ']': return SDL_SCANCODE_RIGHTBRACKET;
        case ';': return SDL_SCANCODE_SEMICOLON;
        case '\'': return SDL_SCANCODE_APOSTROPHE;
        case '`': return SDL_SCANCODE_GRAVE;
        case '\\': return SDL_SCANCODE_BACKSLASH;
        case ',': return SDL_SCANCODE_COMMA;
        case '.': return SDL_SCANCODE_PERIOD;
        case '/': return SDL_SCANCODE_SLASH;
        case ' ': return SDL_SCANCODE_SPACE;
        default: return SDL_SCANCODE_UNKNOWN;
    }
}

// Every printable character of the US keyboard, by its rows: PC scan codes
// run along a row. Each comes with its key's scan code from a script, from
// the window with and without Shift, and from the window when the user's
// layout puts a character of its own on that key.
TEST_F(Keys, EveryKeyOfTheUsKeyboardHasItsScanCode) {
    struct Row {
        const char* plain;
        const char* shifted;
        int first_scan;
    };
    const Row rows[] = {
        {"1234567890-=", "!@#$%^&*()_+", 0x02}, {"qwertyuiop[]", "QWERTYUIOP{}", 0x10},
        {"asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E}, {"\\", "|", 0x2B},
        {"zxcvbnm,./", "ZXCVBNM<>?", 0x2C},     {" ", " ", 0x39},
    };
    int characters = 0;
    for (const Row& row : rows) {
        for (std::size_t i = 0; row.plain[i] != '\0'; ++i) {
            const char plain = row.plain[i];
            const char shifted = row.shifted[i];
            const int scan = row.first_scan + static_cast<int>(i);
            SCOPED_TRACE(std::string("key ") + plain + " " + shifted);
            const SDL_Scancode key = us_physical_key(plain);
            ASSERT_NE(key, SDL_SCANCODE_UNKNOWN);
            const char plain_text[] = {plain, '\0'};
            const char shifted_text[] = {shifted, '\0'};
            EXPECT_EQ(press(key, plain, KMOD_NONE, plain_text), std::vector<int>{scan << 8 | plain});
            EXPECT_EQ(press(key, plain, KMOD_LSHIFT, shifted_text), std::vector<int>{scan << 8 | shifted});
            EXPECT_EQ(press(key, plain, KMOD_NONE, "\xC3\xA9"), std::vector<int>{scan << 8 | 0x82}) << "e acute";
            if (plain != ' ') {
                EXPECT_EQ(scripted(plain_text), scan << 8 | plain);
                EXPECT_EQ(scripted(shifted_text), scan << 8 | shifted);
            }
            characters += plain == shifted ? 1 : 2;
        }
    }
    EXPECT_EQ(characters, 0x7F - 0x20) << "every printable ASCII character once";
}

// Every Latin-1 character a layout can type comes as its code page 437
// character (as the C library's converter has it) with the key's scan code;
// one that code page lacks, as the scan code alone.
TEST_F(Keys, LatinOneCharactersComeInThePcsCharacterSet) {
    iconv_t to_pc = iconv_open("CP437", "ISO-8859-1");
    ASSERT_NE(to_pc, reinterpret_cast<iconv_t>(-1));
    for (int c = 0xA0; c <= 0xFF; ++c) {
        char in = static_cast<char>(c);
        unsigned char out = 0;
        char* in_at = &in;
        char* out_at = reinterpret_cast<char*>(&out);
        std::size_t in_left = 1, out_left = 1;
        iconv(to_pc, nullptr, nullptr, nullptr, nullptr);
        const bool known = iconv(to_pc, &in_at, &in_left, &out_at, &out_left) != static_cast<std::size_t>(-1);
        const char utf8[] = {static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 0x3F)), '\0'};
        EXPECT_EQ(press(SDL_SCANCODE_2, SDLK_2, KMOD_NONE, utf8), std::vector<int>{0x0300 | (known ? out : 0)})
            << "U+00" << std::hex << c;
    }
    iconv_close(to_pc);
}

// The named keys, from the window and (where it names them) from a script.
TEST_F(Keys, EveryNamedKeyHasItsPcCode) {
    struct Named {
        const char* name;  // the script's name for it, when scripted
        bool scripted;
        SDL_Scancode key;
        int code;
    };
    const Named keys[] = {
        {"Enter", true, SDL_SCANCODE_RETURN, 0x1C0D},  {"Esc", true, SDL_SCANCODE_ESCAPE, 0x011B},
        {"Up", true, SDL_SCANCODE_UP, 0x4800},         {"Down", true, SDL_SCANCODE_DOWN, 0x5000},
        {"Left", true, SDL_SCANCODE_LEFT, 0x4B00},     {"Right", true, SDL_SCANCODE_RIGHT, 0x4D00},
        {"Home", true, SDL_SCANCODE_HOME, 0x4700},     {"End", true, SDL_SCANCODE_END, 0x4F00},
        {"PgUp", true, SDL_SCANCODE_PAGEUP, 0x4900},   {"PgDn", true, SDL_SCANCODE_PAGEDOWN, 0x5100},
        {"Tab", true, SDL_SCANCODE_TAB, 0x0F09},       {"Backspace", true, SDL_SCANCODE_BACKSPACE, 0x0E08},
        {"Insert", false, SDL_SCANCODE_INSERT, 0x5200}, {"Delete", false, SDL_SCANCODE_DELETE, 0x5300},
        {"F1", true, SDL_SCANCODE_F1, 0x3B00},         {"F2", true, SDL_SCANCODE_F2, 0x3C00},
        {"F3", true, SDL_SCANCODE_F3, 0x3D00},         {"F4", true, SDL_SCANCODE_F4, 0x3E00},
        {"F5", true, SDL_SCANCODE_F5, 0x3F00},         {"F6", true, SDL_SCANCODE_F6, 0x4000},
        {"F7", true, SDL_SCANCODE_F7, 0x4100},         {"F8", true, SDL_SCANCODE_F8, 0x4200},
        {"F9", true, SDL_SCANCODE_F9, 0x4300},         {"F10", true, SDL_SCANCODE_F10, 0x4400},
        {"F11", true, SDL_SCANCODE_F11, 0x8500},       {"F12", true, SDL_SCANCODE_F12, 0x8600},
        // The keypad with Num Lock off: the keys it stands for.
        {"KP7", true, SDL_SCANCODE_KP_7, 0x4700},      {"KP8", true, SDL_SCANCODE_KP_8, 0x4800},
        {"KP9", true, SDL_SCANCODE_KP_9, 0x4900},      {"KP1", true, SDL_SCANCODE_KP_1, 0x4F00},
        {"KP2", true, SDL_SCANCODE_KP_2, 0x5000},      {"KP3", true, SDL_SCANCODE_KP_3, 0x5100},
        {"KP4", false, SDL_SCANCODE_KP_4, 0x4B00},     {"KP6", false, SDL_SCANCODE_KP_6, 0x4D00},
        {"KP0", false, SDL_SCANCODE_KP_0, 0x5200},     {"KP.", false, SDL_SCANCODE_KP_PERIOD, 0x5300},
    };
    for (const Named& k : keys) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(press(k.key, SDLK_UNKNOWN, KMOD_NONE, nullptr), std::vector<int>{k.code});
        if (k.scripted) {
            EXPECT_EQ(scripted(k.name), k.code);
        }
    }
    EXPECT_EQ(scripted("Space"), 0x3920);
    EXPECT_EQ(scripted("F13"), 0) << "no such key";

    // F1-F10 and F11-F12 with Shift, Ctrl and Alt: scan codes of their own.
    const std::pair<Uint16, std::pair<int, int>> modified[] = {
        {KMOD_LSHIFT, {0x54, 0x87}}, {KMOD_RCTRL, {0x5E, 0x89}}, {KMOD_LALT, {0x68, 0x8B}}};
    for (const auto& [mod, first] : modified) {
        for (int n = 1; n <= 12; ++n) {
            const int scan = n <= 10 ? first.first + n - 1 : first.second + n - 11;
            EXPECT_EQ(press(static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + n - 1), SDLK_UNKNOWN, mod, nullptr),
                      std::vector<int>{scan << 8})
                << "F" << n << " with modifier " << mod;
        }
    }
}

TEST_F(Keys, KeysWithoutTextOrCodeTypeNothing) {
    EXPECT_TRUE(press(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_NONE, nullptr).empty());
    EXPECT_TRUE(press(SDL_SCANCODE_NUMLOCKCLEAR, SDLK_NUMLOCKCLEAR, KMOD_NONE, nullptr).empty());
    // A dead key makes no text by itself; the next key brings the composed character.
    EXPECT_TRUE(press(SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, KMOD_NONE, nullptr).empty());
    EXPECT_EQ(press(SDL_SCANCODE_E, SDLK_e, KMOD_NONE, "\xC3\xAA"), std::vector<int>{0x1288});
}

// Text that no key press brought (an input method's) has no scan code; of
// two characters one key brought, only the first is the key's.
TEST_F(Keys, TextWithoutItsKeyPressHasNoScanCode) {
    const auto text_alone = [](const char* utf8) {
        video_sdl::backend().handle_event(text_input(utf8));
        video_sdl::backend().end_of_events();
        std::vector<int> codes;
        while (kbd::waiting() > 0) codes.push_back(bioskey(0));
        return codes;
    };
    EXPECT_EQ(press(SDL_SCANCODE_E, SDLK_e, KMOD_NONE, "e"), std::vector<int>{0x1265});
    EXPECT_EQ(text_alone("\xC3\xA9"), std::vector<int>{0x0082});
    EXPECT_EQ(text_alone("\xE2\x82\xAC"), std::vector<int>{}) << "a euro sign, which code page 437 lacks";
    EXPECT_EQ(text_alone("a"), std::vector<int>{0x1E61});
    EXPECT_EQ(press(SDL_SCANCODE_2, SDLK_2, KMOD_NONE, "\xC3\xA9\xC3\xBC"), (std::vector<int>{0x0382, 0x0081}));
    // After a key whose text is swallowed (Alt+E), text alone still comes.
    EXPECT_EQ(press(SDL_SCANCODE_E, SDLK_e, KMOD_LALT, "e"), std::vector<int>{0x1200});
    EXPECT_EQ(text_alone("\xC3\xA9"), std::vector<int>{0x0082});
}

TEST_F(Keys, TwoKeysInOneBatchKeepTheirOwnText) {
    video_sdl::backend().handle_event(key_down(SDL_SCANCODE_E, SDLK_e));
    video_sdl::backend().handle_event(text_input("e"));
    video_sdl::backend().handle_event(key_down(SDL_SCANCODE_DOWN, SDLK_DOWN));
    video_sdl::backend().handle_event(key_down(SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM));
    video_sdl::backend().handle_event(text_input("8"));
    video_sdl::backend().handle_event(key_down(SDL_SCANCODE_L, SDLK_l, KMOD_LSHIFT));
    video_sdl::backend().handle_event(text_input("L"));
    video_sdl::backend().end_of_events();
    std::vector<int> codes;
    while (bioskey(1) != 0) codes.push_back(bioskey(0));
    EXPECT_EQ(codes, (std::vector<int>{0x1265, 0x5000, 0x4838, 0x264C}));
}

TEST_F(Keys, ClosingTheWindowOrQuittingTypesEsc) {
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    video_sdl::backend().handle_event(close);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    video_sdl::backend().handle_event(quit);
    EXPECT_EQ(bioskey(0), 0x011B);
    EXPECT_EQ(bioskey(0), 0x011B);
    EXPECT_EQ(bioskey(1), 0);
}

TEST_F(Keys, TypeAheadHoldsFifteenInOrderAndPeekingKeepsThem) {
    // Held key repeat: the same key again and again.
    for (int i = 0; i < 20; ++i) {
        SDL_Event e = key_down(SDL_SCANCODE_DOWN, SDLK_DOWN);
        e.key.repeat = i > 0;
        video_sdl::backend().handle_event(e);
    }
    EXPECT_EQ(kbd::waiting(), kbd::kBufferKeys);
    kbd::clear();
    for (int i = 0; i < 17; ++i) kbd::push(static_cast<std::uint16_t>(0x1E61 + i));
    EXPECT_EQ(bioskey(1), 0x1E61);
    EXPECT_EQ(bioskey(1), 0x1E61) << "peeking removes nothing";
    for (int i = 0; i < 15; ++i) EXPECT_EQ(bioskey(0), 0x1E61 + i);
    EXPECT_EQ(bioskey(1), 0) << "the 16th and 17th keys were dropped";
}

TEST_F(Keys, WaitingWithNoInputSourceGivesEscAtOnce) {
    // Headless without a script, and likewise with no window: nothing can
    // ever be typed, so bioskey(0) must not hang.
    EXPECT_EQ(bioskey(1), 0);
    EXPECT_EQ(bioskey(0), 0x011B);
    EXPECT_EQ(bioskey(7), 0);
}

TEST_F(Keys, WindowMouseEventsReachTheDriver) {
    call(0);
    SDL_Event m{};
    m.type = SDL_MOUSEMOTION;
    m.motion.x = 100;
    m.motion.y = 50;
    video_sdl::backend().handle_event(m);
    SDL_Event b{};
    b.type = SDL_MOUSEBUTTONDOWN;
    b.button.button = SDL_BUTTON_RIGHT;
    b.button.x = 101;
    b.button.y = 52;
    video_sdl::backend().handle_event(b);
    MouseRegs r = call(3);
    EXPECT_EQ(r.cx, 101);
    EXPECT_EQ(r.dx, 52);
    EXPECT_EQ(r.bx, 2);
    b.button.button = SDL_BUTTON_LEFT;
    video_sdl::backend().handle_event(b);
    EXPECT_EQ(call(3).bx, 3);
    b.type = SDL_MOUSEBUTTONUP;
    b.button.button = SDL_BUTTON_RIGHT;
    video_sdl::backend().handle_event(b);
    EXPECT_EQ(call(3).bx, 1);
    // Outside the screen (the window's border): clamped to the limits.
    m.motion.x = -7;
    m.motion.y = 900;
    video_sdl::backend().handle_event(m);
    r = call(3);
    EXPECT_EQ(r.cx, 0);
    EXPECT_EQ(r.dx, 479);
}

}  // namespace
