/*
 * Checks the three ways host text is made printable: a name quoted for a terminal, a name shown
 * with replacement characters, and a path quoted as one shell word. The first two run over one
 * table, so each name is held to both results. Ordinary names pass through both unchanged, while
 * control bytes, broken UTF-8 and direction controls are escaped in one and replaced in the other.
 */
#include "host_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
    std::string name;
    std::string quoted;
    std::string visible;
};

TEST(HostText, NamesAreQuotedAsLsQuotesThemAndTitlesShowReplacements) {
    // U+FFFD in UTF-8. One stands for each replaced byte, not each character: the two bytes C2 9B
    // give two.
    const std::string kFffd = "\xEF\xBF\xBD";
    // Neighbouring escaped bytes share one $'...' run, and the text around them is single-quoted:
    // a, newline, b becomes 'a'$'\n''b'. An apostrophe alone needs no quoting, but inside a quoted
    // name it turns into '\''. Literals are split after some hex escapes because a following digit
    // or letter such as 2 or e would be read as part of the escape.
    const Case cases[] = {
        {"MAP01.WAD", "MAP01.WAD", "MAP01.WAD"},
        {"Süßer Tod.wad", "Süßer Tod.wad", "Süßer Tod.wad"},  // valid UTF-8 with a blank stays as it is
        {"it's.wad", "it's.wad", "it's.wad"},
        {"\x1b]0;owned\a\x1b[2Jx.wad", "$'\\033'']0;owned'$'\\a\\033''[2Jx.wad'",
         kFffd + "]0;owned" + kFffd + kFffd + "[2Jx.wad"},
        {"a\nb\tc", "'a'$'\\n''b'$'\\t''c'", "a" + kFffd + "b" + kFffd + "c"},
        {"it's\r", "'it'\\''s'$'\\r'", "it's" + kFffd},
        {"del\x7f", "'del'$'\\177'", "del" + kFffd},
        {"bad\xff.wad", "'bad'$'\\377''.wad'", "bad" + kFffd + ".wad"},
        {"csi\xc2\x9b" "2J", "'csi'$'\\302\\233''2J'", "csi" + kFffd + kFffd + "2J"},  // C1 control in UTF-8
        {"\xc2\x9f\xc2\xa0", "$'\\302\\237''\xc2\xa0'", kFffd + kFffd + "\xc2\xa0"},  // the last C1, then no-break space
        {"cut\xe2\x82", "'cut'$'\\342\\202'", "cut" + kFffd + kFffd},                 // truncated sequence
        {"over\xc0\xaf", "'over'$'\\300\\257'", "over" + kFffd + kFffd},              // overlong '/'
        {std::string("nul\0x", 5), "'nul'$'\\000''x'", "nul" + kFffd + "x"},
        // Direction controls, which make a name show as another ("doom" + U+202E + "exe.sh" reads as doomhs.exe),
        // the first and last of each run; their neighbours stay.
        {"doom\xe2\x80\xae" "exe.sh", "'doom'$'\\342\\200\\256''exe.sh'", "doom" + kFffd + kFffd + kFffd + "exe.sh"},
        {"\xe2\x80\xaa\xe2\x81\xa6\xe2\x81\xa9", "$'\\342\\200\\252\\342\\201\\246\\342\\201\\251'",
         kFffd + kFffd + kFffd + kFffd + kFffd + kFffd + kFffd + kFffd + kFffd},
        {"\xe2\x80\x8e\xe2\x80\x8f\xd8\x9c", "$'\\342\\200\\216\\342\\200\\217\\330\\234'",
         kFffd + kFffd + kFffd + kFffd + kFffd + kFffd + kFffd + kFffd},
        {"\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa", "\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa",
         "\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host_text::quoted(c.name), c.quoted) << c.name;
        EXPECT_EQ(host_text::visible(c.name), c.visible) << c.name;
    }
}

// Unlike quoted, shell_word puts quotes around a path that has just a blank or an apostrophe, as a
// shell would otherwise split it or open a string there.
TEST(HostText, AShellWordIsSingleQuotedOrQuotedAsLsQuotesIt) {
    EXPECT_EQ(host_text::shell_word("/home/u/My Games"), "'/home/u/My Games'");
    EXPECT_EQ(host_text::shell_word("/w/it's"), "'/w/it'\\''s'");
    EXPECT_EQ(host_text::shell_word("/w/a\nb"), "'/w/a'$'\\n''b'");
}

}  // namespace
