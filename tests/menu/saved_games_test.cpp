// Saved games that remember their add-on: the stand-in game saves into the
// folder it runs in, the menu records which add-on that game ran with, and
// choosing the saved game later puts that add-on (or "NO Add-On's") back on
// the screen, in the same run and in a new one; the window's title names the
// chosen save. A record that does not hold, or cannot be trusted, is as none.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tempdir.h"
#include "world.h"

using menutest::Env;
using menutest::highlighted_row;
using menutest::read_snapshot;
using menutest::RunResult;
using menutest::Snapshot;
using menutest::World;

namespace {

namespace fs = std::filesystem;

std::string key(const std::string& name) { return "key " + name + "\nwait 1000\n"; }
std::string snap(const World& w, const std::string& name) { return "snap " + w.file(name).string() + "\n"; }
// A click on the "NO Add-On's" check box.
const char kClickBox[] = "move 436 386\npress left\nwait 50\nrelease left\nwait 50\n";

bool box_checked(const Snapshot& s) { return s.at(436, 386) == 0; }

fs::path doom(const World& w) { return w.drive_c() / "DOOM"; }
fs::path record(const World& w) { return doom(w) / "TARNSAVE.TXT"; }

std::vector<std::string> load_args(const World& w, const std::string& slot, const std::string& wad) {
    std::vector<std::string> args{"-loadgame", slot};
    if (!wad.empty()) args.insert(args.end(), {"-file", (w.addons() / wad).string()});
    return args;
}

// Three add-ons, A.WAD first in the list.
void three_addons(const World& w) {
    for (const char* name : {"A.WAD", "B.WAD", "C.WAD"}) w.add_wad(name, "PWAD");
}

// The game started with B.WAD (the second entry) saves "IN B" into the
// second slot, doomsav1.dsg: "Saved Game 2".
RunResult save_with_b(const World& w, const std::string& more = "") {
    return w.run(key("Down") + key("Enter") + more + key("Esc"), {{"FAKE_DOOM_SAVE", "doomsav1.dsg:IN B"}});
}

const std::string kG2 = key("g") + key("g");  // from "Non-Saved Game" to "Saved Game 2"

TEST(SavedGames, ASaveLoadsWithItsAddOnInThisRunAndTheNext) {
    World w;
    three_addons(w);
    // Saved in B; back at the list's first entry; "Saved Game 2" chosen;
    // Enter. Then back with "Saved Game 2" still chosen: Enter again.
    const RunResult r = save_with_b(w, snap(w, "back.png") + kG2 + snap(w, "chosen.png") + key("Enter") +
                                           snap(w, "again.png") + key("Enter"));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    ASSERT_EQ(r.games.size(), 3u);
    EXPECT_EQ(r.games[1].args, load_args(w, "1", "B.WAD"));
    EXPECT_EQ(r.games[2].args, load_args(w, "1", "B.WAD"));
    const Snapshot back = read_snapshot(w.file("back.png")), chosen = read_snapshot(w.file("chosen.png")),
                   again = read_snapshot(w.file("again.png"));
    EXPECT_EQ(highlighted_row(back), 0) << "the list starts again at its first entry";
    EXPECT_EQ(back.title, "The Tarnwick!");
    EXPECT_EQ(highlighted_row(chosen), 1) << "the recorded add-on is selected";
    EXPECT_EQ(chosen.title, "The Tarnwick! \xE2\x80\x94 Saved Game 2 \"IN B\" with B.WAD");
    EXPECT_EQ(highlighted_row(again), 1) << "back with the saved game chosen";
    EXPECT_EQ(again.title, chosen.title);

    // A new run of the menu knows it too; the game saves nothing this time.
    const RunResult next = w.run(kG2 + key("Enter") + key("Esc"));
    ASSERT_EQ(next.exit_code, 0) << next.err;
    ASSERT_EQ(next.games.size(), 1u);
    EXPECT_EQ(next.games[0].args, load_args(w, "1", "B.WAD"));
}

// The same slot saved again, with another add-on, in a later run: the newer
// game's add-on holds from then on, in that run (a game after it that saves
// nothing changes nothing; loading the save saves it again) and in the runs
// after it.
TEST(SavedGames, ASlotSavedAgainWithAnotherAddOnKeepsTheNewerOneAcrossRuns) {
    World w;
    three_addons(w);
    ASSERT_EQ(save_with_b(w).exit_code, 0);
    // C.WAD's game saves; A.WAD's, next, does not.
    const RunResult second = w.run(key("Down") + key("Down") + key("Enter") + key("Enter") + kG2 +
                                       snap(w, "chosen.png") + key("Enter") + key("Esc"),
                                   {{"FAKE_DOOM_SAVE", "doomsav1.dsg:IN C"}, {"FAKE_DOOM_SAVE_WITH", "C.WAD"}});
    ASSERT_EQ(second.exit_code, 0) << second.err;
    ASSERT_EQ(second.games.size(), 3u);
    EXPECT_EQ(second.games[1].args[5], (w.addons() / "A.WAD").string());
    EXPECT_EQ(highlighted_row(read_snapshot(w.file("chosen.png"))), 2);
    EXPECT_EQ(second.games[2].args, load_args(w, "1", "C.WAD"));
    for (int run = 3; run <= 4; ++run) {
        SCOPED_TRACE(run);
        const RunResult next = w.run(kG2 + snap(w, "chosen.png") + key("Enter") + key("Esc"));
        ASSERT_EQ(next.exit_code, 0) << next.err;
        ASSERT_EQ(next.games.size(), 1u);
        EXPECT_EQ(next.games[0].args, load_args(w, "1", "C.WAD"));
        EXPECT_EQ(read_snapshot(w.file("chosen.png")).title,
                  "The Tarnwick! \xE2\x80\x94 Saved Game 2 \"IN C\" with C.WAD");
    }
}

TEST(SavedGames, RecordedWithoutAnAddOnSetsTheCheckBox) {
    World w;
    three_addons(w);
    // "NO Add-On's" checked, a game saves into the third slot; then the box
    // is cleared by hand and "Saved Game 3" chosen.
    const RunResult r = w.run(std::string(kClickBox) + key("Enter") + kClickBox + snap(w, "cleared.png") + kG2 +
                                  key("g") + snap(w, "chosen.png") + key("Enter") + key("Esc"),
                              {{"FAKE_DOOM_SAVE", "DOOMSAV2.DSG:NONE"}});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    ASSERT_EQ(r.games.size(), 2u);
    EXPECT_FALSE(box_checked(read_snapshot(w.file("cleared.png"))));
    const Snapshot chosen = read_snapshot(w.file("chosen.png"));
    EXPECT_TRUE(box_checked(chosen));
    EXPECT_EQ(chosen.title, "The Tarnwick! \xE2\x80\x94 Saved Game 3 \"NONE\" without an add-on");
    EXPECT_EQ(r.games[1].args, load_args(w, "2", ""));
}

TEST(SavedGames, ThePlayerMayChangeTheAddOnBeforeEnter) {
    World w;
    three_addons(w);
    const RunResult r = save_with_b(w, kG2 + key("Down") + key("Enter"));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    ASSERT_EQ(r.games.size(), 2u);
    EXPECT_EQ(r.games[1].args, load_args(w, "1", "C.WAD"));
}

TEST(SavedGames, WithoutARecordThatHoldsTheListStaysWhereItIs) {
    struct Case {
        const char* what;
        std::function<void(const World&)> change;
        std::string title;  // after the program's name and the dash
    };
    const std::string not_known = "Saved Game 2 \"IN B\", its add-on not known";
    const std::vector<Case> cases = {
        {"the save changed outside the menu",
         [](const World& w) { std::ofstream(doom(w) / "doomsav1.dsg", std::ios::app) << "more"; }, not_known},
        {"a case twin of the save made outside the menu",
         [](const World& w) { fs::copy_file(doom(w) / "doomsav1.dsg", doom(w) / "DOOMSAV1.DSG"); }, not_known},
        {"the save removed", [](const World& w) { fs::remove(doom(w) / "doomsav1.dsg"); }, "Saved Game 2 is empty"},
        {"the add-on removed", [](const World& w) { fs::remove(w.addons() / "B.WAD"); },
         "Saved Game 2 \"IN B\" with B.WAD"},
        {"the record is garbage", [](const World& w) { std::ofstream(record(w)) << "\x01\x02garbage\n"; },
         not_known},
        {"the record cut short",
         [](const World& w) {
             const std::string text = read_host_file(record(w));
             std::ofstream(record(w), std::ios::trunc) << text.substr(0, text.size() - 1);
         },
         not_known},
        {"the record is a folder",
         [](const World& w) {
             fs::remove(record(w));
             fs::create_directory(record(w));
         },
         not_known},
        {"the record may be written by others", [](const World& w) { ::chmod(record(w).c_str(), 0666); },
         not_known},
        {"the record belongs to another user", [](const World& w) { ASSERT_EQ(::chown(record(w).c_str(), 1, 1), 0); },
         not_known},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        three_addons(w);
        ASSERT_EQ(save_with_b(w).exit_code, 0);
        ASSERT_TRUE(fs::exists(record(w)));
        c.change(w);
        const RunResult r = w.run(kG2 + snap(w, "chosen.png") + key("Enter") + key("Esc"));
        ASSERT_EQ(r.exit_code, 0) << r.err;
        ASSERT_EQ(r.games.size(), 1u);
        EXPECT_EQ(r.games[0].args, load_args(w, "1", "A.WAD")) << "as without a record";
        const Snapshot chosen = read_snapshot(w.file("chosen.png"));
        EXPECT_EQ(highlighted_row(chosen), 0);
        EXPECT_EQ(chosen.title, "The Tarnwick! \xE2\x80\x94 " + c.title);
        EXPECT_EQ(r.err, "");
    }
}

TEST(SavedGames, ARecordAnotherUserCouldChangeIsNotTrustedAndOursReplacesIt) {
    for (const bool others_own_it : {true, false}) {
        SCOPED_TRACE(others_own_it ? "another user's record" : "a record others may write");
        World w;
        three_addons(w);
        // A record that sends Saved Game 2 to C.WAD, as another user could plant it.
        ASSERT_EQ(save_with_b(w).exit_code, 0);
        std::string text = read_host_file(record(w));
        const std::size_t at = text.find("B.WAD");
        ASSERT_NE(at, std::string::npos) << text;
        text.replace(at, 1, "C");
        std::ofstream(record(w), std::ios::trunc) << text;
        w.run_as(65534);  // an unprivileged user
        ASSERT_EQ(::chown(record(w).c_str(), others_own_it ? 1 : 65534, others_own_it ? 1 : 65534), 0);
        ASSERT_EQ(::chmod(record(w).c_str(), others_own_it ? 0644 : 0666), 0);

        // Not trusted: the list stays at its first entry. The player picks
        // B.WAD; the game saves again, and the menu's own record replaces the
        // planted one.
        RunResult r = w.run(kG2 + snap(w, "chosen.png") + key("Down") + key("Enter") + key("Esc"),
                            {{"FAKE_DOOM_SAVE", "doomsav1.dsg:AGAIN"}});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(highlighted_row(read_snapshot(w.file("chosen.png"))), 0);
        ASSERT_EQ(r.games.size(), 1u);
        EXPECT_EQ(r.games[0].args, load_args(w, "1", "B.WAD"));
        struct stat st {};
        ASSERT_EQ(::stat(record(w).c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_mode & 022, 0u);
        r = w.run(kG2 + key("Enter") + key("Esc"));
        ASSERT_EQ(r.games.size(), 1u);
        EXPECT_EQ(r.games[0].args, load_args(w, "1", "B.WAD")) << "the record the menu made holds";
    }
}

TEST(SavedGames, ARecordThatCannotBeWrittenIsSaidAndTheMenuGoesOn) {
    World w;
    three_addons(w);
    fs::create_directory(record(w));
    const RunResult r = save_with_b(w, kG2 + key("Enter"));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("which add-on the saved games were made with was not recorded: "), std::string::npos)
        << r.err;
    ASSERT_EQ(r.games.size(), 2u);
    EXPECT_EQ(r.games[1].args, load_args(w, "1", "A.WAD"));
}

TEST(SavedGames, EverySlotNamesItsSaveInTheTitle) {
    World w;
    three_addons(w);
    std::ofstream(doom(w) / "DOOMSAV0.DSG", std::ios::binary)
        << std::string("E1M1 \x1b]0;pwned\x07\0junk after the NUL", 34) << std::string(100, 'x');
    std::string script;
    for (int i = 0; i < 7; ++i) script += key("g") + snap(w, "g" + std::to_string(i) + ".png");
    const RunResult r = w.run(script + key("Esc"));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string dash = "The Tarnwick! \xE2\x80\x94 ";
    EXPECT_EQ(read_snapshot(w.file("g0.png")).title,
              dash + "Saved Game 1 \"E1M1 \xEF\xBF\xBD]0;pwned\xEF\xBF\xBD\", its add-on not known");
    for (int i = 1; i < 6; ++i)
        EXPECT_EQ(read_snapshot(w.file("g" + std::to_string(i) + ".png")).title,
                  dash + "Saved Game " + std::to_string(i + 1) + " is empty");
    EXPECT_EQ(read_snapshot(w.file("g6.png")).title, "The Tarnwick!") << "Non-Saved Game";
    EXPECT_FALSE(fs::exists(record(w))) << "no game, no record";
}

}  // namespace
