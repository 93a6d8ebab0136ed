// The whole program, run headless from input scripts.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>
#include <tuple>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "framebuffer.h"
#include "golden.h"
#include "world.h"

using menutest::Env;
using menutest::highlighted_row;
using menutest::read_snapshot;
using menutest::RunResult;
using menutest::Snapshot;
using menutest::World;

namespace {

// Printed when the menu is left normally. The failure tests check that it is absent, so it tells a
// normal end from one that was cut short.
const char kNotice[] = "Press any KEY to continue...";
// For runs whose scripts hold key presses and no mouse commands.
const Env kNoMouse = {{"TARNWICK_MOUSE", "0"}};

// Puts a line end after each command, the last one included, so results can be joined with + to
// other script text. An element may itself hold several lines, as those of key() do. A click()
// used as an element brings its own line end and so leaves a blank line, which the script reader
// has to accept.
std::string lines(const std::vector<std::string>& commands) {
    std::string s;
    for (const auto& c : commands) s += c + "\n";
    return s;
}

// One key press, then time enough for its handling (the longest, Enter and
// Esc, pause 500 ms) before the next command.
std::string key(const std::string& name) { return "key " + name + "\nwait 1000"; }

// One command without a line end, to be used inside lines(). The picture goes into the world's own
// folder, where the test reads it back under the same name once the run is over.
std::string snap(const World& w, const std::string& name) {
    return "snap " + w.file(name).string();
}

// Unlike key() and snap(), the result already ends in a line end, so it is joined with + directly.
// The button is down for 20 ms, well under the 100 ms after which a held control repeats, so one
// click acts once.
std::string click(int x, int y) {
    return lines({"move " + std::to_string(x) + " " + std::to_string(y), "press left", "wait 20",
                  "release left", "wait 20"});
}

// Selector markers: a black dot on white when selected.
struct Sel {
    // The one pixel that is sampled to tell the state, in screen coordinates.
    int left, top;
};
// The index is one less than the number on screen: kEpisode[0] is Episode 1.
const Sel kEpisode[3] = {{340, 100}, {340, 120}, {340, 140}};
// Takes the level number itself, from 1: level(1) is at y 100 and level(9) at y 260. It is a
// function, so the level column is checked in loops and not with selected_in().
Sel level(int n) { return {495, 100 + 20 * (n - 1)}; }
const Sel kSkill[5] = {{340, 180}, {340, 200}, {340, 220}, {340, 240}, {340, 260}};
// Saved Games 1 to 6 in two columns of three, then the Non-Saved choice as number 7. With 7
// selected, Enter starts a new game by -warp; with 1 to 6 it loads a game.
const Sel kSaved[7] = {{340, 300}, {340, 320}, {340, 340}, {485, 300},
                       {485, 320}, {485, 340}, {430, 360}};

// Not the exact opposite of unselected(): a pixel that is neither black nor white makes both
// false, so a marker drawn wrongly cannot pass as either state.
bool selected(const Snapshot& s, const Sel& sel) { return s.at(sel.left, sel.top) == 0; }
bool unselected(const Snapshot& s, const Sel& sel) { return s.at(sel.left, sel.top) == 15; }

// Pixels of `colour` in the label of a selector (8x8 text, 20 px right of it).
int label_pixels(const Snapshot& s, const Sel& sel, int colour) {
    // The box is ten characters of 8 pixels wide and reaches 5 pixels above and below the marker's
    // point. For Episode 1 at (340, 100) that is x 360 to 440 and y 95 to 105, which stays clear
    // of the next label 20 pixels further down.
    return s.count(colour, sel.left + 20, sel.top - 5, sel.left + 20 + 8 * 10, sel.top + 5);
}
// Colour 12, light red, is the mark that the level detection leaves. Asking for no black pixel as
// well means that a label redrawn in part counts as neither marked nor plain.
bool marked(const Snapshot& s, const Sel& sel) {
    return label_pixels(s, sel, 12) > 10 && label_pixels(s, sel, 0) == 0;
}
bool plain(const Snapshot& s, const Sel& sel) {
    return label_pixels(s, sel, 12) == 0 && label_pixels(s, sel, 0) > 10;
}

// Gives the number of the selected entry from 1, 0 when none is selected, and -1 when more than
// one is. With entries 1 and 3 selected, found goes from 1 to -1 and stays there. Comparing the
// result with a number therefore also checks that the rest of the group is off.
int selected_in(const Snapshot& s, const Sel* group, int n) {
    int found = 0;
    for (int i = 0; i < n; ++i)
        if (selected(s, group[i])) found = found == 0 ? i + 1 : -1;
    return found;
}

// The full argument list of a new game, in order, for comparison with what the game logged. The
// add-on is given by its name on the host, not by the DOS alias that the list shows, and all
// numbers are those on screen.
std::vector<std::string> warp_args(const World& w, const std::string& e, const std::string& l,
                                   const std::string& wad, const std::string& skill) {
    return {"-devparm", "-warp", e, l, "-file", (w.addons() / wad).string(), "-skill", skill};
}

// Makes W00.WAD, W01.WAD and so on, so that entry i of the list, counted from 0, is the file
// numbered i. The list shows 25 rows (300 pixels of 12 each), so 30 files are enough to make it
// scroll.
void many_wads(const World& w, int n) {
    for (int i = 0; i < n; ++i) {
        char name[16];
        // The leading zero keeps name order and number order the same: without it W10 would be
        // listed before W2. Two digits hold this up to 100 files.
        std::snprintf(name, sizeof name, "W%02d.WAD", i);
        // Four bytes are enough for an add-on to be listed and started; the scan does not ask for
        // a complete WAD.
        w.add_wad(name, "PWAD");
    }
}

}  // namespace

// Checks single points of the first screen before the whole picture, so that a change in the
// layout is reported by the part it touches and not just as a picture that differs.
TEST(FirstMenu, LayoutPointsAndGolden) {
    World w;
    w.add_wad("A.WAD", "PWAD");
    w.add_wad("MYMAP.WAD", "PWAD");
    const RunResult r = w.run(lines({snap(w, "first.png"), key("Esc")}));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const Snapshot s = read_snapshot(w.file("first.png"));
    ASSERT_TRUE(s.ok());

    // Raised frame x 20..620, y 10..460, light grey face.
    EXPECT_EQ(s.at(20, 10), 15);
    // White (15) on the top and left edges with dark grey (8) on the bottom and right ones makes a
    // part look raised; a sunken or pressed part has the two swapped. The button, list and check
    // box points below follow the same rule.
    EXPECT_EQ(s.at(21, 300), 15);
    EXPECT_EQ(s.at(620, 460), 8);
    EXPECT_EQ(s.at(619, 300), 8);
    EXPECT_EQ(s.at(40, 450), 7);
    EXPECT_EQ(s.at(19, 9), 0);

    // List: sunken frame, black interior (118,98)-(312,398), row 0 inverted.
    EXPECT_EQ(s.at(116, 200), 8);
    EXPECT_EQ(s.at(313, 200), 15);
    // The white highlight of row 0 covers y 98 to 110, and its first and last corners are looked
    // at. The point at y 111 has to be black again, or the highlight would reach into the next
    // row.
    EXPECT_EQ(s.at(118, 98), 15);
    EXPECT_EQ(s.at(312, 110), 15);
    EXPECT_EQ(s.at(118, 111), 0);
    EXPECT_EQ(s.at(312, 398), 0);
    EXPECT_EQ(s.at(313, 399), 15);
    EXPECT_EQ(s.at(117, 398), 8);
    EXPECT_EQ(highlighted_row(s), 0);
    // The box is 96 pixels wide, the twelve characters of a full 8.3 name. Rows are 12 pixels
    // apart, so the second entry is looked for in the same box moved down by 12.
    EXPECT_GT(s.count(1, 126, 101, 222, 108), 0) << "first entry blue on the highlight";
    EXPECT_GT(s.count(14, 126, 113, 222, 120), 0) << "second entry yellow";

    // Initial choices.
    EXPECT_EQ(selected_in(s, kEpisode, 3), 1);
    EXPECT_TRUE(selected(s, level(1)));
    for (int n = 2; n <= 9; ++n) EXPECT_TRUE(unselected(s, level(n))) << n;
    EXPECT_EQ(selected_in(s, kSkill, 5), 1);
    // Number 7 is Non-Saved, so Enter on an untouched menu starts a new game.
    EXPECT_EQ(selected_in(s, kSaved, 7), 7);
    // No label is marked until a level detection has been asked for.
    for (const Sel& e : kEpisode) EXPECT_TRUE(plain(s, e));

    // Arrow buttons, raised with outline; text buttons 156x26 at y 420.
    EXPECT_EQ(s.at(65, 95), 15);
    // The up arrow covers (65, 95) to (97, 128) and the down arrow (65, 369) to (97, 402). The
    // mouse tests press at (81, 110) and (81, 385), so moving a button here means moving those
    // points too.
    EXPECT_EQ(s.at(97, 128), 8);
    EXPECT_EQ(s.at(64, 94), 0);
    EXPECT_EQ(s.at(65, 369), 15);
    EXPECT_EQ(s.at(97, 402), 8);
    // The Enter button, from (350, 420) to (506, 446); the exit button to its left begins at x
    // 155. The outline lies one pixel outside, at (507, 447).
    EXPECT_EQ(s.at(350, 420), 15);
    EXPECT_EQ(s.at(506, 446), 8);
    EXPECT_EQ(s.at(507, 447), 0);
    EXPECT_EQ(s.at(155, 420), 15);
    EXPECT_EQ(s.at(311, 446), 8);
    EXPECT_GT(s.count(4, 155, 420, 311, 446), 0) << "exit label in red";
    EXPECT_EQ(s.count(4, 350, 420, 506, 446), 0);

    // Check box: sunken 12x12, white face, no cross, outline.
    EXPECT_EQ(s.at(430, 380), 8);
    // The middle of the box. The cross runs through it, so this one pixel tells checked (0) from
    // unchecked (15) in the later tests.
    EXPECT_EQ(s.at(436, 386), 15);
    EXPECT_EQ(s.at(429, 379), 0);

    // Title in blue over a dark grey shadow, centred on x = 319.
    int minx = 640, maxx = -1;
    // The search stops at y 95, above the list, because the highlighted entry is drawn in the same
    // blue and would pull the middle to the left.
    for (int y = 0; y < 95; ++y)
        for (int x = 0; x < 640; ++x)
            if (s.at(x, y) == 1) {
                minx = std::min(minx, x);
                maxx = std::max(maxx, x);
            }
    // Needed before the middle is worked out: with no blue pixel at all the start values remain,
    // and (640 - 1) / 2 = 319.5 would pass as centred.
    ASSERT_LE(minx, maxx);
    EXPECT_NEAR((minx + maxx) / 2.0, 319, 1.0);
    EXPECT_GT(s.count(8, 22, 11, 617, 94), 0) << "title shadow";

    EXPECT_NE(r.out.find(kNotice), std::string::npos);
    EXPECT_TRUE(r.games.empty());

    // The whole picture, through the framebuffer of this process.
    std::copy(s.pixels.begin(), s.pixels.end(), fb::pixels().begin());
    EXPECT_TRUE(MatchesGolden("menu_first"));
}

// The common path from start to end: choose an episode by mouse and an add-on by key, play, return
// to the menu and leave.
TEST(TypicalRequest, MouseEpisodeDownEnterThenBackAndEsc) {
    World w;
    w.add_wad("A.WAD", "PWAD");
    w.add_wad("MYMAP.WAD", "PWAD");
    const RunResult r = w.run(click(340, 120) + lines({key("Down"), key("Enter"), "wait 10",
                                                       snap(w, "back.png"), key("Esc")}));
    ASSERT_EQ(r.exit_code, 0) << r.err << r.out;
    ASSERT_EQ(r.games.size(), 1u);
    // The game has to start inside its own folder, whatever folder the menu was started from.
    EXPECT_EQ(r.games[0].cwd, (w.drive_c() / "DOOM").string());
    EXPECT_EQ(r.games[0].args, warp_args(w, "2", "1", "MYMAP.WAD", "1"));

    const Snapshot back = read_snapshot(w.file("back.png"));
    ASSERT_TRUE(back.ok());
    // The episode chosen before the game is kept, while the list position is not.
    EXPECT_EQ(selected_in(back, kEpisode, 3), 2);
    EXPECT_TRUE(selected(back, level(1)));
    EXPECT_EQ(highlighted_row(back), 0) << "list back at its first entry";
    EXPECT_NE(r.out.find(kNotice), std::string::npos);
}

// One run goes through all the choices, and each game builds on the choices left by the one
// before. Adding or removing a key press early in the script therefore changes what the later
// launches expect.
TEST(Keyboard, CyclesAndTheThreeLaunchForms) {
    World w;
    w.add_wad("A.WAD", "PWAD");
    std::vector<std::string> cmds;
    for (int i = 1; i <= 4; ++i)
        cmds.insert(cmds.end(), {key("e"), snap(w, "e" + std::to_string(i) + ".png")});
    // The letters come in both cases in this script (e, L, s, G, g), so it also checks that either
    // case works.
    for (int i = 0; i < 10; ++i) cmds.push_back(key("L"));       // 9 steps wrap, then Level 2
    // Five presses bring the skill back to 1, the sixth makes it 2.
    for (int i = 0; i < 6; ++i) cmds.push_back(key("s"));        // Skill Level 2
    cmds.push_back(key("Enter"));                                // warp 2 2, skill 2
    // The choice starts at Non-Saved, number 7, so the first press wraps to Saved Game 1 and the
    // sixth reaches Saved Game 6.
    for (int i = 0; i < 6; ++i) cmds.push_back(key("G"));        // Saved Game 6
    cmds.insert(cmds.end(), {snap(w, "g6.png"), key("Enter")});  // -loadgame 5
    cmds.insert(cmds.end(), {key("g"), snap(w, "g7.png"), key("Enter")});  // Non-Saved: warp again
    // From Non-Saved one more press wraps to Saved Game 1, whose slot number is 0.
    cmds.insert(cmds.end(),
                {key("g"), snap(w, "g1.png"), key("Enter"), key("Esc")});  // -loadgame 0
    const RunResult r = w.run(lines(cmds), kNoMouse);
    ASSERT_EQ(r.exit_code, 0) << r.err << r.out;

    const int expected_episode[4] = {2, 3, 1, 2};
    for (int i = 0; i < 4; ++i) {
        const Snapshot s = read_snapshot(w.file("e" + std::to_string(i + 1) + ".png"));
        ASSERT_TRUE(s.ok());
        EXPECT_EQ(selected_in(s, kEpisode, 3), expected_episode[i]) << "after E #" << i + 1;
    }
    EXPECT_EQ(selected_in(read_snapshot(w.file("g6.png")), kSaved, 7), 6);
    EXPECT_EQ(selected_in(read_snapshot(w.file("g7.png")), kSaved, 7), 7);
    EXPECT_EQ(selected_in(read_snapshot(w.file("g1.png")), kSaved, 7), 1);

    ASSERT_EQ(r.games.size(), 4u);
    EXPECT_EQ(r.games[0].args, warp_args(w, "2", "2", "A.WAD", "2"));
    // Saved Game N is the game's slot N - 1, with the add-on.
    const std::string a = (w.addons() / "A.WAD").string();
    // A loaded game gets no -devparm, -warp or -skill.
    EXPECT_EQ(r.games[1].args, (std::vector<std::string>{"-loadgame", "5", "-file", a}));
    // The same arguments as for the first game: choosing and loading a saved game in between has
    // not disturbed episode, level or skill.
    EXPECT_EQ(r.games[2].args, warp_args(w, "2", "2", "A.WAD", "2"));
    EXPECT_EQ(r.games[3].args, (std::vector<std::string>{"-loadgame", "0", "-file", a}));
}

// Two add-ons are needed: B.WAD is not the first entry, so its name in the arguments shows that
// the list position was used and not just the top of the list.
TEST(Mouse, SavedGameTakesTheAddOnOnScreenUnlessNoAddOnsIsChecked) {
    World w;
    w.add_wad("A.WAD", "PWAD");
    w.add_wad("B.WAD", "PWAD");
    // B.WAD with Saved Game 1; back in the menu the list is at A.WAD again,
    // then "NO Add-On's" is checked.
    const RunResult r = w.run(lines({key("Down"), key("g"), key("Enter"), click(436, 386), key("Enter"),
                                     key("Esc")}));
    ASSERT_EQ(r.exit_code, 0) << r.err << r.out;
    ASSERT_EQ(r.games.size(), 2u);
    EXPECT_EQ(r.games[0].args,
              (std::vector<std::string>{"-loadgame", "0", "-file", (w.addons() / "B.WAD").string()}));
    // No -file at all, although A.WAD is highlighted: the check box outranks the list.
    EXPECT_EQ(r.games[1].args, (std::vector<std::string>{"-loadgame", "0"}));
}

// Six files are looked at one after the other in a single run, because the marks of one file have
// to give way to those of the next.
TEST(Keyboard, LevelDetectionMarksAndClearsMarks) {
    World w;
    // Listed in name order: each "?" looks at the entry the Downs reached.
    w.add_level_wad("A.WAD", "E2M5");
    w.add_level_wad("B.WAD", "E1M3");
    w.add_level_wad("C.WAD", "E4M1");           // no such episode: no level
    w.add_wad("D.WAD", std::string(150, 'E'));  // shorter than 200 bytes
    w.add_level_wad("E.WAD", "e3m3");           // lower case is no name
    std::string both(400, '\0');
    // E3M2 comes first in the file although E2M4 is the lower name, so a search that picked the
    // lowest or the last name would fail here. Each replacement is as long as what it replaces, so
    // the file stays at 400 bytes.
    both.replace(250, 4, "E3M2");
    both.replace(300, 4, "E2M4");
    w.add_wad("F.WAD", both);  // the first name counts
    const char* step[] = {"a", "b", "c", "d", "e", "f"};
    std::vector<std::string> cmds;
    for (int i = 0; i < 6; ++i) {
        // The list opens on A.WAD, so the first file needs no Down.
        if (i > 0) cmds.push_back(key("Down"));
        cmds.insert(cmds.end(), {key("?"), snap(w, std::string(step[i]) + ".png")});
    }
    cmds.insert(cmds.end(), {key("Enter"), "wait 10", snap(w, "back.png"), key("Esc")});
    const RunResult r = w.run(lines(cmds), kNoMouse);
    ASSERT_EQ(r.exit_code, 0) << r.err << r.out;

    struct Expect {
        // 0 stands for no mark: the loops below count from 1, so no label is then expected to be
        // marked.
        int episode, level;
    };
    // A file that names no level takes the previous file's marks away.
    const Expect marks[6] = {{2, 5}, {1, 3}, {0, 0}, {0, 0}, {0, 0}, {3, 2}};
    // C.WAD comes after a file with marks and shows that they are taken away. D.WAD and E.WAD
    // start from plain labels and show that none appear.
    for (int i = 0; i < 6; ++i) {
        const Snapshot s = read_snapshot(w.file(std::string(step[i]) + ".png"));
        ASSERT_TRUE(s.ok()) << step[i];
        for (int e = 1; e <= 3; ++e)
            EXPECT_EQ(marked(s, kEpisode[e - 1]), e == marks[i].episode) << step[i] << " E" << e;
        for (int l = 1; l <= 9; ++l)
            EXPECT_EQ(marked(s, level(l)), l == marks[i].level) << step[i] << " L" << l;
        // Detection never changes a choice.
        EXPECT_EQ(selected_in(s, kEpisode, 3), 1);
        EXPECT_TRUE(selected(s, level(1)));
    }
    const Snapshot back = read_snapshot(w.file("back.png"));
    ASSERT_TRUE(back.ok());
    // F.WAD was marked when its game was started. The menu drawn after the game has no marks, even
    // though the choices themselves are kept.
    for (const Sel& e : kEpisode) EXPECT_TRUE(plain(back, e));
    for (int l = 1; l <= 9; ++l) EXPECT_TRUE(plain(back, level(l))) << l;
}

// With 25 rows for 30 entries, each Enter shows by the file it starts where the keys before it
// have led. After each game the list begins at W00 again, so the three groups of keys do not
// depend on each other.
TEST(Keyboard, PageAndEndKeysMoveTheList) {
    World w;
    many_wads(w, 30);
    const RunResult r =
        w.run(lines({key("PgDn"), snap(w, "pd1.png"), key("PgDn"), snap(w, "pd2.png"), key("PgUp"),
                     key("Enter"),                                                   // W05
                     key("End"), key("Enter"),                                       // W29
                     key("End"), key("Home"), key("Up"), key("Down"), key("Enter"),  // W01
                     key("Esc")}),
              kNoMouse);
    ASSERT_EQ(r.exit_code, 0) << r.err << r.out;
    // The same row twice, but different entries: the first Page Down goes to the bottom of the
    // page, entry 24, and the second scrolls to the last entry, 29, with entry 5 on the top row.
    // Page Up then jumps to that top row, which is why W05 is started.
    EXPECT_EQ(highlighted_row(read_snapshot(w.file("pd1.png"))), 24);
    EXPECT_EQ(highlighted_row(read_snapshot(w.file("pd2.png"))), 24);
    ASSERT_EQ(r.games.size(), 3u);
    EXPECT_EQ(r.games[0].args, warp_args(w, "1", "1", "W05.WAD", "1"));
    EXPECT_EQ(r.games[1].args, warp_args(w, "1", "1", "W29.WAD", "1"));
    // Up after Home stays on the first entry instead of wrapping to the last, so the Down that
    // follows reaches W01.
    EXPECT_EQ(r.games[2].args, warp_args(w, "1", "1", "W01.WAD", "1"));
}

// A file name from a download may hold escape sequences: the title shows
// each byte a terminal would act on as U+FFFD, and holds none of them.
TEST(Title, ControlCharactersOfAHostNameAreShownAsReplacements) {
    World w;
    // Five control bytes: escape, bell, escape, tab and line end. A Linux file name may hold them
    // all.
    w.add_wad("\x1b]0;pwned\x07\x1b[2J\tx\n.wad", "PWAD");
    const RunResult r = w.run(lines({snap(w, "first.png"), key("Esc")}));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const Snapshot s = read_snapshot(w.file("first.png"));
    const std::string bad = "\xEF\xBF\xBD";
    // Five replacements for five bytes: neighbouring ones are not merged into one, and the
    // ordinary characters between them stay as they are. The three bytes after the program's name
    // are a long dash in UTF-8.
    EXPECT_EQ(s.title, "The Tarnwick! \xE2\x80\x94 " + bad + "]0;pwned" + bad + bad + "[2J" + bad + "x" + bad + ".wad");
}

// The list shows DOS aliases, so the window title is where the user sees which host file an entry
// stands for. The title is checked after each way of moving: keys, mouse clicks, a page key and
// the return from a game.
TEST(Title, NamesTheHostFileOfAnAliasedEntryAndFollowsTheList) {
    World w;
    // Listed as EVITER~1.WAD, EVITER~2.WAD, MAP01.WAD and an alias of the last.
    const std::string one = "Eviternity Episode One.wad";
    // The literal is split because a hex escape takes in every hex digit after it, and the "e" of
    // "er" would become part of \x9F. The two letters outside ASCII become one underscore each in
    // the alias, S__ERT~1.WAD.
    const std::string sweet = "S\xC3\xBC\xC3\x9F" "er Tod.wad";
    for (const std::string& name : {one, std::string("Eviternity Episode Two.wad"), std::string("map01.wad"), sweet})
        w.add_wad(name, "PWAD");
    const std::string plain_title = "The Tarnwick!";
    const auto titled = [](const std::string& host) { return "The Tarnwick! \xE2\x80\x94 " + host; };
    // Clicks the middle of list row r, counted from 0: row 0 is at y 104 and row 2 at y 128.
    const auto row = [](int r) { return click(200, 98 + 12 * r + 6); };

    // The pictures are taken in the order of the table below. The list has four entries, so Page
    // Down goes straight to the last one, row 3.
    const RunResult r = w.run(lines({"wait 10", snap(w, "first.png"), key("Down"), snap(w, "down.png"),
                                     key("Down"), snap(w, "down2.png"), key("Up"), snap(w, "up.png"),
                                     key("PgDn"), snap(w, "pgdn.png")}) +
                              row(0) + lines({snap(w, "row0.png")}) + row(2) +
                              lines({snap(w, "row2.png"), key("Enter"), "wait 10", snap(w, "back.png"),
                                     key("PgDn"), key("Enter"), key("Esc")}));
    ASSERT_EQ(r.exit_code, 0) << r.err << r.out;
    const struct {
        const char* png;
        std::string title;
        int row;
    } expected[] = {
        {"first.png", titled(one), 0},
        {"down.png", titled("Eviternity Episode Two.wad"), 1},
        {"down2.png", plain_title, 2},  // map01.wad is its own DOS name
        {"up.png", titled("Eviternity Episode Two.wad"), 1},
        {"pgdn.png", titled(sweet), 3},
        {"row0.png", titled(one), 0},
        {"row2.png", plain_title, 2},
        {"back.png", titled(one), 0},  // after the game the list is back at its first entry
    };
    for (const auto& e : expected) {
        const Snapshot s = read_snapshot(w.file(e.png));
        ASSERT_TRUE(s.ok()) << e.png;
        EXPECT_EQ(s.title, e.title) << e.png;
        EXPECT_EQ(highlighted_row(s), e.row) << e.png;
    }
    // The screen shows the aliases only: the same pixels as with 8.3 names.
    World short_names;
    // The names of the second world are the very aliases that the first world's files are given,
    // in the same order, so the two lists have to read alike.
    for (const char* name : {"EVITER~1.WAD", "EVITER~2.WAD", "MAP01.WAD", "S__ERT~1.WAD"})
        short_names.add_wad(name, "PWAD");
    const RunResult plain_run = short_names.run(lines({"wait 10", snap(short_names, "first.png"), key("Esc")}));
    ASSERT_EQ(plain_run.exit_code, 0) << plain_run.err;
    const Snapshot short_first = read_snapshot(short_names.file("first.png"));
    EXPECT_EQ(short_first.title, plain_title);
    // The titles differ and the pixels do not: the host name goes to the title alone and never
    // into the picture.
    EXPECT_EQ(short_first.pixels, read_snapshot(w.file("first.png")).pixels);

    ASSERT_EQ(r.games.size(), 2u);
    // The game gets the spelling on the disk, in small letters, although the list shows MAP01.WAD.
    EXPECT_EQ(r.games[0].args, warp_args(w, "1", "1", "map01.wad", "1"));
    EXPECT_EQ(r.games[1].args, warp_args(w, "1", "1", sweet, "1")) << "one argument, spaces and letters kept";
}

// An alias must not take a name that a real file already has. ABCDEF~1.WAD exists, so
// abcdefghij.wad becomes ABCDEF~2.WAD; of the three names that differ in case alone, one keeps the
// plain name and two get numbers. Which of the three keeps it is not checked here.
TEST(AddOns, CaseTwinsBesideARealTildeNameStartTheChosenEntrysOwnFile) {
    World w;
    // Listed as AAAAAAAA.WAD, AAAAAA~1.WAD, AAAAAA~2.WAD, ABCDEF~1.WAD, ABCDEF~2.WAD.
    for (const char* name : {"ABCDEF~1.WAD", "AAAAAAAA.WAD", "Aaaaaaaa.wad", "aaaaaaaa.wad", "abcdefghij.wad"})
        w.add_wad(name, "PWAD");
    const RunResult r = w.run(lines({"wait 10", key("End"), key("Enter"), "wait 10", key("End"), key("Up"),
                                     key("Enter"), key("Esc")}));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    ASSERT_EQ(r.games.size(), 2u);
    // End reaches the last entry, ABCDEF~2.WAD. End and Up then reach the real ABCDEF~1.WAD, so
    // mixing up the two would show in one of these lines.
    EXPECT_EQ(r.games[0].args, warp_args(w, "1", "1", "abcdefghij.wad", "1"));
    EXPECT_EQ(r.games[1].args, warp_args(w, "1", "1", "ABCDEF~1.WAD", "1"));
}

// A button acts when it is released, and only if the pointer is still on it. The point (400, 430)
// is on the Enter button and (400, 455) is below its edge at y 446. The script has no Esc key, so
// the click on the exit button is what ends the run: were it ignored, the script would run out and
// the exit code would be 3.
TEST(Mouse, EnterReleasedOffStaysThenEscButtonLeaves) {
    World w;
    w.add_wad("A.WAD", "PWAD");
    const RunResult r =
        w.run(lines({"move 400 430", "press left", "wait 50", snap(w, "pressed.png"), "wait 50",
                     "move 400 455", "wait 50", "release left", "wait 50", snap(w, "after.png")}) +
              click(230, 433));
    ASSERT_EQ(r.exit_code, 0) << r.err << r.out;
    EXPECT_TRUE(r.games.empty());
    const Snapshot pressed = read_snapshot(w.file("pressed.png"));
    const Snapshot after = read_snapshot(w.file("after.png"));
    ASSERT_TRUE(pressed.ok() && after.ok());
    // The button's top left corner: dark while pressed, white when raised.
    EXPECT_EQ(pressed.at(350, 420), 8) << "drawn pressed while held";
    EXPECT_EQ(after.at(350, 420), 15) << "raised again after leaving it";
    EXPECT_EQ(selected_in(after, kSaved, 7), 7);
    EXPECT_NE(r.out.find(kNotice), std::string::npos);
}

// The point (340, 100) is Episode 1, which is selected from the start. The pointer has moved there
// between the two pictures, so their being equal also needs snapshots that leave the pointer out.
TEST(Mouse, ClickOnTheSelectedSelectorDrawsNothing) {
    World w;
    w.add_wad("A.WAD", "PWAD");
    const RunResult r = w.run(lines({"wait 10", snap(w, "before.png")}) + click(340, 100) +
                              lines({snap(w, "after.png"), key("Esc")}));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const Snapshot before = read_snapshot(w.file("before.png"));
    const Snapshot after = read_snapshot(w.file("after.png"));
    ASSERT_TRUE(before.ok() && after.ok());
    EXPECT_EQ(selected_in(after, kEpisode, 3), 1);
    EXPECT_TRUE(before.pixels == after.pixels);
}

// The waits put each snapshot halfway between two toggles, which leaves 50 ms of room on either
// side. Keep that distance when changing them.
TEST(Mouse, HeldCheckBoxTogglesEvery100msAndStaysCheckedAfterTheGame) {
    World w;
    w.add_wad("A.WAD", "PWAD");
    // The cross joins the face's corners: (436,386) lies on it.
    std::vector<std::string> cmds = {"move 436 386", "press left", "wait 50", snap(w, "t1.png"),
                                     "wait 100", snap(w, "t2.png"), "wait 100", snap(w, "t3.png"),
                                     "wait 200", "release left", "wait 100", key("e"), key("e")};
    // The two presses of e before this lead to Episode 3, and six presses from Level 1 lead to
    // Level 7.
    for (int i = 0; i < 6; ++i) cmds.push_back(key("l"));  // Level 7
    cmds.insert(cmds.end(), {key("Enter"), "wait 10", snap(w, "back.png"), key("Enter"), key("Esc")});
    const RunResult r = w.run(lines(cmds));
    ASSERT_EQ(r.exit_code, 0) << r.err << r.out;
    // The press checks the box at 0 ms, and it toggles again at 100 and 200 ms, so the pictures at
    // 50, 150 and 250 ms show it checked, clear and checked. Toggles at 300 and 400 ms come before
    // the release at 450 ms: five in all, an odd number, which leaves it checked.
    const int expected[3] = {0, 15, 0};
    for (int i = 0; i < 3; ++i) {
        const Snapshot s = read_snapshot(w.file("t" + std::to_string(i + 1) + ".png"));
        ASSERT_TRUE(s.ok());
        EXPECT_EQ(s.at(436, 386), expected[i]) << "snapshot " << i + 1;
    }
    // The menu after the game shows the choices as they were, the box checked.
    const Snapshot back = read_snapshot(w.file("back.png"));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(selected_in(back, kEpisode, 3), 3);
    EXPECT_TRUE(selected(back, level(7)));
    EXPECT_EQ(back.at(436, 386), 0);
    const std::vector<std::string> no_addon = {"-devparm", "-warp", "3", "7", "-skill", "1"};
    ASSERT_EQ(r.games.size(), 2u);
    EXPECT_EQ(r.games[0].args, no_addon);
    EXPECT_EQ(r.games[1].args, no_addon) << "still checked for the next game";
}

// The press itself moves one row, and each further 100 ms moves another. The pictures at 50 and
// 250 ms therefore show rows 1 and 3. The release at 450 ms comes after the steps at 300 and 400
// ms and leaves row 5.
TEST(Mouse, HeldArrowStepsEvery100ms) {
    World w;
    many_wads(w, 30);
    const RunResult r = w.run(lines(
        {"move 81 385", "press left", "wait 50", snap(w, "h1.png"), "wait 200", snap(w, "h3.png"),
         "wait 200", "release left", "wait 50", snap(w, "h5.png"), key("Enter"),
         // the right button on the up arrow pages up
         key("PgDn"), key("PgDn"), "move 81 110", "press right", "wait 50", "release right",
         "wait 50", key("Enter"), key("Esc")}));
    ASSERT_EQ(r.exit_code, 0) << r.err << r.out;
    EXPECT_EQ(highlighted_row(read_snapshot(w.file("h1.png"))), 1);
    EXPECT_EQ(highlighted_row(read_snapshot(w.file("h3.png"))), 3);
    EXPECT_EQ(highlighted_row(read_snapshot(w.file("h5.png"))), 5);
    ASSERT_EQ(r.games.size(), 2u);
    EXPECT_EQ(r.games[0].args, warp_args(w, "1", "1", "W05.WAD", "1"));
    // Two Page Downs reach entry 29 on the bottom row; the page up jumps to the top row, entry 5.
    EXPECT_EQ(r.games[1].args, warp_args(w, "1", "1", "W05.WAD", "1"));
}

// Both controls are held for 50 ms, so one action is due and the button is up before the first
// repeat. If a read took one command at a time, the button would still count as held while the
// moves were worked off, and more repeats would follow.
TEST(Mouse, CommandsDueTogetherAreSeenByOneRead) {
    // Held controls repeat every 100 ms; the moves and the release that fall
    // due during one repeat's pause end the hold at once.
    World w;
    many_wads(w, 30);
    const RunResult r = w.run(lines({
        // the down arrow: one step
        "move 81 385", "press left", "wait 50", "move 82 385", "move 83 386", "move 81 384",
        "release left", "wait 50", snap(w, "arrow.png"),
        // the check box: checked once
        "move 436 386", "press left", "wait 50", "move 437 386", "release left", "wait 50",
        snap(w, "box.png"), key("Esc")}));
    ASSERT_EQ(r.exit_code, 0) << r.err << r.out;
    // Any repeat would have moved the list past row 1.
    EXPECT_EQ(highlighted_row(read_snapshot(w.file("arrow.png"))), 1);
    const Snapshot box = read_snapshot(w.file("box.png"));
    ASSERT_TRUE(box.ok());
    // A second toggle would have cleared the box again.
    EXPECT_EQ(box.at(436, 386), 0) << "the cross is drawn";
}

// The right button goes down once and is dragged over y 103, 115 and 127, which are rows 0, 1 and
// 2. Every row it enters is highlighted and looked into, without a new press.
TEST(Mouse, RightDragOnTheListDetectsEveryStep) {
    World w;
    w.add_level_wad("A.WAD", "E1M1");
    w.add_level_wad("B.WAD", "E2M2");
    w.add_level_wad("C.WAD", "E3M3");
    const RunResult r =
        w.run(lines({"move 200 103", "press right", "wait 20", snap(w, "r0.png"), "move 200 115",
                     "wait 20", snap(w, "r1.png"), "move 200 127", "wait 20", "release right",
                     "wait 20", snap(w, "r2.png"), key("Enter"), key("Esc")}));
    ASSERT_EQ(r.exit_code, 0) << r.err << r.out;
    for (int i = 0; i < 3; ++i) {
        const Snapshot s = read_snapshot(w.file("r" + std::to_string(i) + ".png"));
        ASSERT_TRUE(s.ok());
        EXPECT_EQ(highlighted_row(s), i);
        // The files name E1M1, E2M2 and E3M3, so picture i expects the marks at i + 1 and none
        // left from the row before.
        for (int e = 1; e <= 3; ++e) EXPECT_EQ(marked(s, kEpisode[e - 1]), e == i + 1) << i;
        for (int l = 1; l <= 9; ++l) EXPECT_EQ(marked(s, level(l)), l == i + 1) << i;
    }
    ASSERT_EQ(r.games.size(), 1u);
    // The drag leaves the list at C.WAD, but the game starts at episode 1, level 1: what the
    // detection finds is shown and not chosen.
    EXPECT_EQ(r.games[0].args, warp_args(w, "1", "1", "C.WAD", "1"));
}

// The script holds an Esc after the Enter, yet the notice must not appear: the program ends with
// the failed game instead of showing the menu again.
TEST(Failures, GameEndingWithAnErrorEndsTheProgram) {
    World w;
    w.add_wad("A.WAD", "PWAD");
    const RunResult r = w.run(lines({key("Enter"), key("Esc")}), {{"FAKE_DOOM_EXIT", "1"}});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.games.size(), 1u);
    EXPECT_NE(r.out.find("Error loading DOOM!  Error Number - ("), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(kNotice), std::string::npos);
}

// Input that has failed for good ends the program at once: the reason on
// standard error, exit code 3, and no game.
TEST(Failures, FailedInputEndsTheProgramWithCode3) {
    // The name of a file that is never made, for the case where the script cannot be opened.
    World w;
    w.add_wad("A.WAD", "PWAD");
    const std::string missing = w.file("missing.txt").string();
    struct Case {
        std::string script;
        Env env;
        std::string reason;
    } cases[] = {
        {lines({key("Down")}), {}, "input script ended\n"},
        {lines({snap(w, "never.png"), "kye Esc"}), {}, "line 2: unknown command \"kye\": kye Esc\n"},
        {lines({key("Esc")}), {{"TARNWICK_SCRIPT", missing}}, "input script " + missing + ": "},
    };
    // The first script runs out without leaving the menu. The second has a bad command on its
    // second line. The third is well formed, but its environment points TARNWICK_SCRIPT at the
    // file that does not exist.
    for (const Case& c : cases) {
        const RunResult r = w.run(c.script, c.env);
        EXPECT_EQ(r.exit_code, 3) << c.reason;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_TRUE(r.games.empty());
        EXPECT_EQ(r.out.find(kNotice), std::string::npos);
    }
    // The snap stands on the line before the bad command, so its picture would exist if commands
    // were played as they are read. The whole script is checked first.
    EXPECT_FALSE(std::filesystem::exists(w.file("never.png"))) << "a malformed script plays nothing";
}

TEST(Failures, NoWadFileEndsBeforeGraphics) {
    World w;
    w.add_wad("README.TXT", "not a wad");
    const RunResult r = w.run(lines({snap(w, "never.png"), key("Esc")}));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.out.find("Wad Files not found....  Program Terminating."), std::string::npos);
    // No picture means that the script was never started, so the program ended before there was a
    // screen.
    EXPECT_FALSE(std::filesystem::exists(w.file("never.png")));
}

// A mistake in a folder setting: standard output says what it always says,
// the line on standard error how to put it right.
TEST(Failures, FolderSettingsGetTheirFixOnStandardError) {
    World w;
    // The add-on folder and PACKS hold no WAD file themselves; the one file lies two folders down.
    // The first three cases therefore find nothing, and the last two name the deep folder to get
    // as far as starting a game.
    std::filesystem::create_directories(w.addons() / "PACKS/EVITER");
    w.add_wad("PACKS/EVITER/A.WAD", "PWAD");
    const std::string linux_addons = w.addons().string();
    struct Case {
        std::vector<std::string> args;
        // What standard output has to end with, and a part of the one line on standard error.
        std::string script, out, hint;
    } cases[] = {
        // Unquoted in a shell, -AddOns C:\DOOM\ADDONS arrives as C:DOOMADDONS.
        {{"-AddOns", "C:DOOMADDONS"}, "", "Wad Files not found....  Program Terminating.\n",
         "(C:DOOMADDONS has no backslash: a shell takes the backslashes out of a path not in quotes"},
        {{"-AddOns", linux_addons}, "", "Wad Files not found....  Program Terminating.\n",
         "on the drive map that folder is C:\\DOOM\\ADDONS: AddOns=C:\\DOOM\\ADDONS)"},
        {{"-AddOns", "C:\\DOOM\\ADDONS\\PACKS"}, "", "Wad Files not found....  Program Terminating.\n",
         "holds no *.wad file, but its subfolder C:\\DOOM\\ADDONS\\PACKS\\EVITER holds .wad files"},
        {{"-AddOns", "C:\\DOOM\\ADDONS\\PACKS\\EVITER", "-DoomDir", "C:\\GAMES"}, lines({key("Enter")}),
         "Error loading DOOM!  Error Number - ( 2 )", "; tarnwick-setup makes a DOOM folder whose DOOM.EXE starts"},
        // The shortest such path: C:\D.
        {{"-AddOns", "C:\\DOOM\\ADDONS\\PACKS\\EVITER", "-DoomDir", "C:D"}, lines({key("Enter")}),
         "Error loading DOOM!  Error Number - ( 2 )", "(C:D has no backslash: a shell takes the backslashes out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        const RunResult r = w.run(c.script, kNoMouse, c.args);
        EXPECT_EQ(r.exit_code, 1);
        // Compares the end of the output. The smaller of the two sizes keeps the start position
        // from going below zero when less was printed than expected; the whole output is then
        // compared and the check fails with it shown.
        EXPECT_EQ(r.out.substr(r.out.size() - std::min(r.out.size(), c.out.size())), c.out);
        // One line end: the hint is a single line and nothing else is on standard error.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(c.hint), std::string::npos) << r.err;
    }
}

TEST(Failures, NoDisplayWhereSdlWouldFallBackToMemoryEndsWithTheReason) {
    World w;
    w.add_wad("A.WAD", "PWAD");
    // An entry without a value takes the variable out of the program's environment, and one with a
    // value sets it. The two cases are no display at all and one that nobody answers, and each has
    // its own reason in the message.
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {std::nullopt, "( no display available (DISPLAY is not set) )"},
        {":4242", "( no display available (cannot open display :4242) )"},
    };
    for (const auto& [display, message] : cases) {
        // Without the check the menu waits unseen for input until the run is ended.
        const RunResult r = w.run("", {{"TARNWICK_VIDEO", "sdl"},
                                       {"TARNWICK_SCRIPT", std::nullopt},
                                       {"DISPLAY", display},
                                       {"WAYLAND_DISPLAY", std::nullopt},
                                       {"SDL_VIDEODRIVER", std::nullopt}});
        EXPECT_EQ(r.exit_code, 1) << r.err;
        EXPECT_NE(r.out.find("Error in graphics! " + message), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find(kNotice), std::string::npos);
    }
}

// SDL is loaded only when the window backend starts: one that cannot be
// loaded is a graphics error like any other.
TEST(Failures, AWindowLibraryThatCannotBeLoadedEndsWithTheReason) {
    World w;
    w.add_wad("A.WAD", "PWAD");
    std::filesystem::create_directories(w.file("lib"));
    // LD_LIBRARY_PATH is searched before the system's folders, so this text file is found in place
    // of the installed library and the loader refuses it.
    std::ofstream(w.file("lib") / "libSDL2-2.0.so.0") << "not a library";
    const RunResult r = w.run("", {{"TARNWICK_VIDEO", "sdl"},
                                   {"TARNWICK_SCRIPT", std::nullopt},
                                   {"LD_LIBRARY_PATH", w.file("lib").string()}});
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_NE(r.out.find("Error in graphics! ( cannot load the window library ("), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("libSDL2-2.0.so.0"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(kNotice), std::string::npos);

    // A headless run never loads it.
    const RunResult headless = w.run(lines({key("Esc")}), {{"LD_LIBRARY_PATH", w.file("lib").string()}});
    // The same broken folder is still set, so a normal end shows that the library was not asked
    // for.
    EXPECT_EQ(headless.exit_code, 0) << headless.err;
}

// libpng is loaded by the first snapshot: one that cannot be loaded fails
// that snapshot as any other write would, and a run that takes none (--version,
// --help, the menu) never notices.
TEST(Failures, APictureLibraryThatCannotBeLoadedFailsOnlyTheSnapshot) {
    World w;
    w.add_wad("A.WAD", "PWAD");
    std::filesystem::create_directories(w.file("lib"));
    std::ofstream(w.file("lib") / "libpng16.so.16") << "not a library";
    const Env broken = {{"LD_LIBRARY_PATH", w.file("lib").string()}};
    // Standard error has to be empty too, so not even a warning about the library is allowed.
    for (const char* option : {"--version", "--help"}) {
        const RunResult r = w.run("", broken, {option});
        EXPECT_EQ(r.exit_code, 0) << option << ": " << r.err;
        EXPECT_EQ(r.err, "") << option;
    }
    const RunResult menu = w.run(lines({key("Esc")}), broken);
    EXPECT_EQ(menu.exit_code, 0) << menu.err;

    const RunResult r = w.run(lines({snap(w, "never.png"), key("Esc")}), broken);
    // The same code as for failed input: a snapshot that cannot be written ends the script, and
    // the Esc after it is not played.
    EXPECT_EQ(r.exit_code, 3) << r.err;
    EXPECT_NE(r.err.find("input script: snap " + w.file("never.png").string() + ": cannot load the picture library ("),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("libpng16.so.16"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(w.file("never.png")));
}

TEST(Failures, NoDisplayEndsWithAMessage) {
    World w;
    w.add_wad("A.WAD", "PWAD");
    const RunResult r = w.run("", {{"TARNWICK_VIDEO", "sdl"},
                                   {"TARNWICK_SCRIPT", std::nullopt},
                                   {"DISPLAY", std::nullopt},
                                   {"WAYLAND_DISPLAY", std::nullopt},
                                   {"SDL_VIDEODRIVER", "x11"}});
    EXPECT_EQ(r.exit_code, 1) << r.err;
    // With a driver named by the environment, only the start of the message is checked and not the
    // reason in the brackets.
    EXPECT_NE(r.out.find("Error in graphics! ( "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(kNotice), std::string::npos);
}

namespace {

// Gives an empty string when the file cannot be opened, so it can be called again and again while
// waiting for a log that does not exist yet.
std::string read_text(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The value of the log's "NAME=" line, or "".
std::string log_value(const std::string& log, const std::string& name) {
    // Takes the first line that begins with the name and "=", so a longer name that merely ends in
    // the same letters does not match. An empty value and no such line look the same to the
    // caller.
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(name + "=", 0) == 0) return line.substr(name.size() + 1);
    return "";
}

}  // namespace

TEST(Signals, AStopRequestDuringTheGameStopsItAndEndsAsAFailedGame) {
    // Any signal that would end the program is passed on like SIGTERM; a
    // game that then quits with 0 ends the program the same way.
    const std::tuple<int, const char*, std::optional<std::string>> cases[] = {
        {SIGTERM, "SIGTERM", std::nullopt}, {SIGHUP, "SIGHUP", std::nullopt}, {SIGUSR1, "SIGUSR1", std::nullopt},
        {SIGALRM, "SIGALRM", std::nullopt}, {SIGTERM, "SIGTERM", "0"}};
    for (const auto& [sig, name, stop_exit] : cases) {
        // A new world for each signal, because a log left by the case before would end the wait
        // below at once and give the pid of a game long gone.
        World w;
        w.add_wad("A.WAD", "PWAD");
        const auto log = w.file("game.log");
        // The game sleeps until stopped; once it has started, the program is asked to stop.
        const RunResult r = w.run(lines({key("Enter"), key("Esc")}),
                                  {{"FAKE_DOOM_SLEEP", "30"}, {"FAKE_DOOM_STOP_EXIT", stop_exit}}, {},
                                  [&, sig = sig](int pid) {
                                      // Waits for the log's "end" line, at most 2000 times 10 ms,
                                      // or 20 seconds, which is less than the 30 the game sleeps.
                                      // A signal sent earlier could reach the program while it is
                                      // still in the menu, where it has another effect, as the
                                      // next test shows.
                                      for (int i = 0; i < 2000 && read_text(log).find("end\n") == std::string::npos; ++i)
                                          std::this_thread::sleep_for(std::chrono::milliseconds(10));
                                      // Goes to the program and not to the game, so a signal in
                                      // the game's log was passed on.
                                      kill(pid, sig);
                                  });
        const std::string text = read_text(log);
        const long game = std::atol(log_value(text, "pid").c_str());
        // Without a pid in the log the value is 0, and kill() with 0 would signal this test's own
        // process group. The test has to stop here before the calls below.
        ASSERT_GT(game, 0) << text;
        // Signal 0 sends nothing and just tells whether the process exists. One that is still
        // there is then killed, so that a failed check leaves no sleeping game behind.
        const bool game_alive = kill(static_cast<pid_t>(game), 0) == 0;
        if (game_alive) kill(static_cast<pid_t>(game), SIGKILL);
        EXPECT_FALSE(game_alive) << name << ": the game outlived the program";
        // The log writes the number with two digits: SIGHUP, 1, is expected as "01" and SIGTERM as
        // "15".
        EXPECT_EQ(log_value(text, "signal"), (sig < 10 ? "0" : "") + std::to_string(sig)) << name;
        // The last case has a game that quits with 0 after the signal. The code is 1 all the same,
        // because the stop was asked for.
        EXPECT_EQ(r.exit_code, 1) << name << r.err;
        EXPECT_NE(r.out.find("Error loading DOOM!  Error Number - ("), std::string::npos) << name << r.out;
        EXPECT_NE(r.err.find(name), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find(kNotice), std::string::npos);
    }
}

TEST(Signals, AStopRequestWhileTheMenuWaitsEndsTheProgramByIt) {
    World w;
    w.add_wad("A.WAD", "PWAD");
    // The menu held in real time: its snapshot goes into a pipe nobody reads.
    const std::string pipe = w.file("snap.png").string();
    // Opening a pipe for writing blocks until someone opens it for reading. The program therefore
    // stays in the snap command, and the Esc after it is never reached.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const RunResult r = w.run(lines({"snap " + pipe, key("Esc")}), {}, {}, [](int pid) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        kill(pid, SIGTERM);
    });
    // 128 + 15 = 143, the usual way to report a process ended by SIGTERM. It differs from the 1
    // that the same signal gives during a game.
    EXPECT_EQ(r.exit_code, 128 + SIGTERM) << r.err;
    EXPECT_EQ(r.out.find(kNotice), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(w.file("game.log")));
}

// Left exported after a scripted run, TARNWICK_VIDEO=headless alone would give
// a menu nobody sees or can end.
TEST(Failures, HeadlessWithoutAScriptEndsAtOnceSayingWhatIsMissing) {
    World w;
    w.add_wad("A.WAD", "PWAD");
    // A variable that is not set and one that is empty count as the same.
    for (const std::optional<std::string>& script : {std::optional<std::string>(), std::optional<std::string>("")}) {
        const RunResult r = w.run("", {{"TARNWICK_SCRIPT", script}});
        EXPECT_EQ(r.exit_code, 3) << r.err;
        EXPECT_NE(r.err.find("TARNWICK_SCRIPT"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("is not set"), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find(kNotice), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(w.file("game.log")));
    }
}

// --help and --version answer before the configuration file, the add-on scan
// or the screen: here there is no TARNWICK.INI (whose warning would wait for
// a key), no add-on folder and no display.
TEST(CommandLine, HelpAndVersionComeBeforeAnythingElse) {
    World w;
    std::filesystem::remove(w.drive_c() / "TARNWICK.INI");
    std::filesystem::remove_all(w.addons());
    const Env no_screen = {{"TARNWICK_VIDEO", std::nullopt}, {"DISPLAY", std::nullopt},
                           {"WAYLAND_DISPLAY", std::nullopt}};
    struct Case {
        std::vector<std::string> args;
        // Whether the usage text is expected; otherwise it is the version line.
        bool help;
    };
    const Case cases[] = {
        {{"--help"}, true},
        {{"--version"}, false},
        {{"-AddOns", "C:\\X", "--version", "--help"}, false},  // the first of them answers
        {{"/x", "--help"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args.back());
        const RunResult r = w.run("", no_screen, c.args);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.err, "");
        if (c.help) {
            // Searching backwards from position 0 can match at the start alone, so nothing may be
            // printed before the usage line.
            EXPECT_EQ(r.out.rfind("Usage: tarnwick [-DoomDir DIR] [-AddOns DIR]\n", 0), 0u) << r.out;
            for (const char* part : {"--version", "TARNWICK_DRIVE_C", "TARNWICK.INI", "Exit codes: 0"}) {
                EXPECT_NE(r.out.find(part), std::string::npos) << part;
            }
        } else {
            // The whole output is compared. The version is joined to the text when the test is
            // compiled, so test and program have to be built with the same one.
            EXPECT_EQ(r.out, "The Tarnwick! " TARNWICK_VERSION "\n");
        }
    }
    // Any other argument is read as before.
    const RunResult r = w.run("", no_screen, {"--helpme"});
    // Options are compared as whole words, so one that merely begins with --help is an unknown
    // argument. The exit code is not checked, as there is no add-on folder for this run to go on
    // with.
    EXPECT_NE(r.out.find("Invalid Argument: \"--helpme\"\n"), std::string::npos) << r.out;
}
