// The DOSBox plan and the reading of its result, without DOSBox: what would
// be mounted, linked, written and run for a request.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "dosbox.h"
#include "host_text.h"
#include "tempdir.h"

namespace {

// A DOOM folder on C: (/c) with an add-on of a long name, and a D: (/d).
dosbox::Host host() {
    dosbox::Host h;
    h.command = "dosbox";
    h.folder = "/tmp/run";
    h.files = {
        {"/c/DOOM/DOOM.EXE", {true, "DOOM.EXE"}},
        {"/c/DOOM/Doom Game.exe", {true, "DOOMGA~1.EXE"}},
        {"/c/DOOM/ADDONS/Eviternity.wad", {true, "EVITER~1.WAD"}},
        {"/c/DOOM/ADDONS/PLAIN.WAD", {true, "PLAIN.WAD"}},
        {"/c/My Add-ons/Big Map.wad", {true, "BIGMAP~1.WAD"}},
        {"/c/DOOM/ADDONS", {false, "ADDONS"}},
        {"/d/OTHER.WAD", {true, "OTHER.WAD"}},
        {"/d/X/EVITER~1.WAD", {true, "EVITER~1.WAD"}},
        {"/d/DOOM", {true, "DOOM"}},
        {"/d/~TWRUN.BAT", {true, "~TWRUN.BAT"}},
        {"/d/unlisted map.wad", {true, ""}},
        {"/d/unlisted.wad", {true, ""}},
        // Names DOSBox would read as something else than the host file.
        {"/c/DOOM/ADDONS/CON.WAD", {true, "CON.WAD"}},
        {"/c/DOOM/ADDONS/nul.wad", {true, "NUL.WAD"}},
        {"/c/DOOM/ADDONS/Aux.Wad", {true, "AUX.WAD"}},
        {"/c/DOOM/ADDONS/COM1.WAD", {true, "COM1.WAD"}},
        {"/c/DOOM/ADDONS/lpt1.wad", {true, "LPT1.WAD"}},
        {"/c/DOOM/ADDONS/PRN.WAD", {true, "PRN.WAD"}},
        {"/c/CON/MAP.WAD", {true, "MAP.WAD"}},
        {"/c/DOOM/ADDONS/MAP.WAD", {true, "MAP.WAD", true}},
        {"/c/DOOM/ADDONS/map.wad", {true, "MAP~1.WAD", true}},
        {"/c/DOOM/ADDONS/EVITER~2.WAD", {true, "EVITER~2.WAD"}},
        {"/c/~TWRUN.BAT/Eviternity.wad", {true, "EVITER~1.WAD"}},
        {"/c/~TWRES.TXT/PLAIN.WAD", {true, "PLAIN.WAD"}},
        {"/d/~TW1", {true, "~TW1"}},
        {"/d/~CWD", {true, "~CWD"}},
        {"/c/DOOM/CON.EXE", {true, "CON.EXE"}},
        {"/c/DOOM/doom.exe", {true, "DOOM~1.EXE", true}},
    };
    return h;
}

dosbox::Request request(std::vector<std::string> args, std::vector<std::string> host_args) {
    dosbox::Request r;
    r.drive = 'C';
    r.drive_root = "/c";
    r.cwd = "DOOM";
    r.cwd_host_path = "/c/DOOM";
    r.program = "DOOM.EXE";
    r.program_host_path = "/c/DOOM/DOOM.EXE";
    r.args = std::move(args);
    r.host_args = std::move(host_args);
    return r;
}

// A link as the plan gives it, for comparing in one go.
std::string text(const dosbox::Link& l) { return l.dos_path + " " + l.file + " -> " + l.target; }

std::vector<std::string> links(const dosbox::Plan& p) {
    std::vector<std::string> out;
    for (const dosbox::Link& l : p.links) out.push_back(text(l));
    return out;
}

}  // namespace

TEST(DosBoxPlan, MountsBatchAndCommandLineOfAPlainRun) {
    dosbox::Host h = host();
    h.command = "/opt/dosbox";
    dosbox::Plan p = dosbox::plan(request({"-warp", "1", "50%"}, {"", "", ""}), h);
    ASSERT_EQ(p.dos_error, 0);
    EXPECT_EQ(p.spare, 'Y');
    ASSERT_EQ(p.mounts.size(), 2u);
    EXPECT_EQ(p.mounts[0].drive, 'C');
    EXPECT_EQ(p.mounts[0].folder, "/tmp/run/drive");
    EXPECT_EQ(p.mounts[0].link_to, "/c");
    EXPECT_EQ(p.mounts[1].drive, 'Y');
    EXPECT_EQ(p.mounts[1].folder, "/tmp/run/spare");
    EXPECT_EQ(p.mounts[1].link_to, "");
    EXPECT_TRUE(p.links.empty());
    EXPECT_EQ(p.program, "DOOM.EXE");
    EXPECT_EQ(p.tail, " -warp 1 50%");
    EXPECT_EQ(p.batch_file, "/tmp/run/spare/~TWRUN.BAT");
    EXPECT_EQ(p.result_file, "/tmp/run/spare/~TWRES.TXT");
    EXPECT_EQ(p.command, (std::vector<std::string>{"/opt/dosbox", "-noconsole", "-c", "MOUNT -U C", "-c",
                                                   "MOUNT C \"/tmp/run/drive\"", "-c", "MOUNT -U Y", "-c",
                                                   "MOUNT Y \"/tmp/run/spare\"", "-c", "CALL Y:\\~TWRUN.BAT",
                                                   "-c", "EXIT"}));

    const std::vector<std::string> l = crlf_lines(p.batch);
    ASSERT_GT(l.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(l.begin(), l.begin() + 6),
              (std::vector<std::string>{"@ECHO OFF", "C:", "CD \\DOOM", "IF NOT EXIST DOOM.EXE GOTO NOPROG",
                                        "ECHO RUN>Y:\\~TWRES.TXT", "DOOM.EXE -warp 1 50%%"}));
    // Every level has its line, tested from the top; a missing program has its word.
    EXPECT_EQ(l[6], "IF ERRORLEVEL 255 GOTO L255");
    EXPECT_EQ(l[260], "IF ERRORLEVEL 1 GOTO L1");
    EXPECT_EQ(l[261], "ECHO 0>Y:\\~TWRES.TXT");
    for (int n : {1, 128, 255}) {
        auto label = std::find(l.begin(), l.end(), ":L" + std::to_string(n));
        ASSERT_NE(label, l.end()) << n;
        EXPECT_EQ(label[1], "ECHO " + std::to_string(n) + ">Y:\\~TWRES.TXT");
        EXPECT_EQ(label[2], "GOTO END");
    }
    EXPECT_EQ(std::vector<std::string>(l.end() - 3, l.end()),
              (std::vector<std::string>{":NOPROG", "ECHO MISSING>Y:\\~TWRES.TXT", ":END"}));
    EXPECT_EQ(p.batch.compare(p.batch.size() - 2, 2, "\r\n"), 0);
    // A directory with a '%' in it is written for the batch as the tail is.
    dosbox::Request in_percent = request({}, {});
    in_percent.cwd = "DOOM\\100%";
    in_percent.cwd_host_path = "/c/DOOM/100%";
    EXPECT_EQ(crlf_lines(dosbox::plan(in_percent, h).batch)[2], "CD \\DOOM\\100%%");
}

TEST(DosBoxPlan, TheSpareDriveIsXWhenTheCurrentDriveIsY) {
    dosbox::Request r = request({}, {});
    r.drive = 'Y';
    r.cwd = "";
    dosbox::Plan p = dosbox::plan(r, host());
    // Y: is the current drive here, so its letter cannot be the spare one. The empty cwd stands
    // for the root and gives a CD to the bare backslash.
    EXPECT_EQ(p.spare, 'X');
    EXPECT_EQ(p.mounts[0].drive, 'Y');
    EXPECT_EQ(p.mounts[1].drive, 'X');
    EXPECT_EQ(p.command[9], "MOUNT X \"/tmp/run/spare\"");
    EXPECT_EQ(p.command[11], "CALL X:\\~TWRUN.BAT");
    EXPECT_EQ(crlf_lines(p.batch)[2], "CD \\");
}

TEST(DosBoxPlan, ACurrentFolderDosBoxCouldNotEnterAsNamedIsEnteredThroughALink) {
    struct Case {
        const char* cwd;
        const char* host_path;
        bool case_twin;
        std::vector<std::string> args;  // each naming the host file of the same name on D:
        const char* drive_line;
        const char* cd_line;
        std::vector<std::string> links;
        const char* tail = "";
    };
    const std::string kLink = "Y:\\~CWD /tmp/run/spare/~CWD -> ";
    const Case cases[] = {
        {"DOOM", "/c/DOOM", false, {}, "C:", "CD \\DOOM", {}},
        {"doom", "/c/DOOM", false, {}, "C:", "CD \\doom", {}},
        {"", "/c", true, {}, "C:", "CD \\", {}},
        // The host did not say where it is: entered as named.
        {"DOOM", "", true, {}, "C:", "CD \\DOOM", {}},
        // A twin beside it or on its way (DOOM and doom).
        {"DOOM", "/c/DOOM", true, {}, "Y:", "CD \\~CWD", {kLink + "/c/DOOM"}},
        {"GAMES\\DOOM", "/c/GAMES/DOOM", true, {}, "Y:", "CD \\~CWD", {kLink + "/c/GAMES/DOOM"}},
        // Our alias for a long name, or a host name like an alias.
        {"MYDOOM~1", "/c/My Doom", false, {}, "Y:", "CD \\~CWD", {kLink + "/c/My Doom"}},
        {"GAMESF~1\\DOOM", "/c/Games Folder/DOOM", false, {}, "Y:", "CD \\~CWD", {kLink + "/c/Games Folder/DOOM"}},
        {"DOOM~1", "/c/DOOM~1", false, {}, "Y:", "CD \\~CWD", {kLink + "/c/DOOM~1"}},
        // Not the folder the host found.
        {"DOOM", "/c/DOOM2", false, {}, "Y:", "CD \\~CWD", {kLink + "/c/DOOM2"}},
        {"DOOM", "/elsewhere/DOOM", false, {}, "Y:", "CD \\~CWD", {kLink + "/elsewhere/DOOM"}},
        // The link's place is kept from a file of that name.
        {"DOOM", "/c/DOOM", true, {"D:\\~CWD"}, "Y:", "CD \\~CWD",
         {kLink + "/c/DOOM", "Y:\\~TW1\\~CWD /tmp/run/spare/~TW1/~CWD -> /d/~CWD"}, " Y:\\~TW1\\~CWD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cwd) + " at " + c.host_path);
        std::vector<std::string> host_args;
        for (const std::string& a : c.args) host_args.push_back("/d/" + a.substr(3));
        dosbox::Request r = request(c.args, host_args);
        r.cwd = c.cwd;
        r.cwd_host_path = c.host_path;
        dosbox::Host h = host();
        h.cwd_case_twin = c.case_twin;
        const dosbox::Plan p = dosbox::plan(r, h);
        ASSERT_EQ(p.dos_error, 0);
        EXPECT_EQ(links(p), c.links);
        EXPECT_EQ(p.tail, c.tail);
        const std::vector<std::string> l = crlf_lines(p.batch);
        EXPECT_EQ(l[1], c.drive_line);
        EXPECT_EQ(l[2], c.cd_line);
        // The program is still named from the folder entered.
        EXPECT_EQ(l[3], "IF NOT EXIST DOOM.EXE GOTO NOPROG");
    }
}

// An argument stays as written if it is a plain name on the current drive. Otherwise the file is
// linked on Y:, under its own folders when each part is 8.3 and the place is free, else in a new
// numbered folder, ~TW1, ~TW2 and so on. The tail then names the link instead of the file.
TEST(DosBoxPlan, FilesDosBoxCannotReachAsNamedAreLinkedOnTheSpareDrive) {
    struct Case {
        std::vector<std::string> args;
        // May be shorter than args: in the last case D:\OTHER.WAD has no host path, so it stays as
        // given although the host table knows the file.
        std::vector<std::string> host_args;
        const char* tail;
        // In the case with four arguments, the first link makes Y:\DOOM a folder. The second
        // argument wants the very path of the first but for another file, so it gets ~TW1; the
        // third fits at Y:\X; and the file D:\DOOM would need the folder's place, so it gets ~TW2.
        std::vector<std::string> links;
    };
    const Case cases[] = {
        // An alias of ours keeps its folders on the spare drive.
        {{"-file", "C:\\DOOM\\ADDONS\\EVITER~1.WAD"},
         {"", "/c/DOOM/ADDONS/Eviternity.wad"},
         " -file Y:\\DOOM\\ADDONS\\EVITER~1.WAD",
         {"Y:\\DOOM\\ADDONS\\EVITER~1.WAD /tmp/run/spare/DOOM/ADDONS/EVITER~1.WAD -> /c/DOOM/ADDONS/Eviternity.wad"}},
        {{"\\doom\\addons\\eviter~1.wad"},
         {"/c/DOOM/ADDONS/Eviternity.wad"},
         " Y:\\DOOM\\ADDONS\\EVITER~1.WAD",
         {"Y:\\DOOM\\ADDONS\\EVITER~1.WAD /tmp/run/spare/DOOM/ADDONS/EVITER~1.WAD -> /c/DOOM/ADDONS/Eviternity.wad"}},
        // Plain names on the current drive reach the file as written, whatever their case.
        {{"C:\\DOOM\\ADDONS\\PLAIN.WAD", "c:\\doom\\addons\\plain.wad"},
         {"/c/DOOM/ADDONS/PLAIN.WAD", "/c/DOOM/ADDONS/PLAIN.WAD"},
         " C:\\DOOM\\ADDONS\\PLAIN.WAD c:\\doom\\addons\\plain.wad",
         {}},
        // Another drive is not mounted.
        {{"D:\\OTHER.WAD"}, {"/d/OTHER.WAD"}, " Y:\\OTHER.WAD", {"Y:\\OTHER.WAD /tmp/run/spare/OTHER.WAD -> /d/OTHER.WAD"}},
        // No 8.3 path to keep: a numbered folder and the file's DOS name.
        {{"C:\\My Add-ons\\Big Map.wad"},
         {"/c/My Add-ons/Big Map.wad"},
         " Y:\\~TW1\\BIGMAP~1.WAD",
         {"Y:\\~TW1\\BIGMAP~1.WAD /tmp/run/spare/~TW1/BIGMAP~1.WAD -> /c/My Add-ons/Big Map.wad"}},
        // Unlisted: a plain host name is its DOS name, any other is FILE.
        {{"D:\\unlisted map.wad", "D:\\unlisted.wad\\"},
         {"/d/unlisted map.wad", "/d/unlisted.wad"},
         " Y:\\~TW1\\FILE Y:\\UNLISTED.WAD",
         {"Y:\\~TW1\\FILE /tmp/run/spare/~TW1/FILE -> /d/unlisted map.wad",
          "Y:\\UNLISTED.WAD /tmp/run/spare/UNLISTED.WAD -> /d/unlisted.wad"}},
        // The same file twice: one link.
        {{"D:\\OTHER.WAD", "d:\\other.wad"},
         {"/d/OTHER.WAD", "/d/OTHER.WAD"},
         " Y:\\OTHER.WAD Y:\\OTHER.WAD",
         {"Y:\\OTHER.WAD /tmp/run/spare/OTHER.WAD -> /d/OTHER.WAD"}},
        // Two files wanting one place, a link on the way of another, a
        // folder in the place of one, and the batch's own name: the later
        // ones go to numbered folders.
        {{"\\DOOM\\ADDONS\\EVITER~1.WAD", "D:\\DOOM\\ADDONS\\EVITER~1.WAD", "D:\\X\\EVITER~1.WAD",
          "D:\\DOOM"},
         {"/c/DOOM/ADDONS/Eviternity.wad", "/d/X/EVITER~1.WAD", "/d/X/EVITER~1.WAD", "/d/DOOM"},
         " Y:\\DOOM\\ADDONS\\EVITER~1.WAD Y:\\~TW1\\EVITER~1.WAD Y:\\X\\EVITER~1.WAD Y:\\~TW2\\DOOM",
         {"Y:\\DOOM\\ADDONS\\EVITER~1.WAD /tmp/run/spare/DOOM/ADDONS/EVITER~1.WAD -> /c/DOOM/ADDONS/Eviternity.wad",
          "Y:\\~TW1\\EVITER~1.WAD /tmp/run/spare/~TW1/EVITER~1.WAD -> /d/X/EVITER~1.WAD",
          "Y:\\X\\EVITER~1.WAD /tmp/run/spare/X/EVITER~1.WAD -> /d/X/EVITER~1.WAD",
          "Y:\\~TW2\\DOOM /tmp/run/spare/~TW2/DOOM -> /d/DOOM"}},
        {{"D:\\OTHER.WAD", "D:\\OTHER.WAD\\X.WAD"},
         {"/d/OTHER.WAD", "/d/X/EVITER~1.WAD"},
         " Y:\\OTHER.WAD Y:\\~TW1\\EVITER~1.WAD",
         {"Y:\\OTHER.WAD /tmp/run/spare/OTHER.WAD -> /d/OTHER.WAD",
          "Y:\\~TW1\\EVITER~1.WAD /tmp/run/spare/~TW1/EVITER~1.WAD -> /d/X/EVITER~1.WAD"}},
        {{"D:\\~TWRUN.BAT"},
         {"/d/~TWRUN.BAT"},
         " Y:\\~TW1\\~TWRUN.BAT",
         {"Y:\\~TW1\\~TWRUN.BAT /tmp/run/spare/~TW1/~TWRUN.BAT -> /d/~TWRUN.BAT"}},
        // No regular file (a folder, a file the host does not know, no path): as given.
        {{"C:\\DOOM\\ADDONS", "D:\\GONE.WAD", "D:\\OTHER.WAD"},
         {"/c/DOOM/ADDONS", "/d/GONE.WAD"},
         " C:\\DOOM\\ADDONS D:\\GONE.WAD D:\\OTHER.WAD",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tail);
        dosbox::Plan p = dosbox::plan(request(c.args, c.host_args), host());
        EXPECT_EQ(p.dos_error, 0);
        EXPECT_EQ(p.tail, c.tail);
        EXPECT_EQ(links(p), c.links);
        EXPECT_EQ(crlf_lines(p.batch)[5], "DOOM.EXE" + std::string(c.tail));
    }
}

TEST(DosBoxPlan, NamesDosBoxWouldTakeForAnotherFileAreLinkedUnderSafeNames) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> host_args;
        const char* tail;
        // Case twins are linked because DOSBox cannot tell MAP.WAD from map.wad on C:; each link
        // carries the DOS name from the host table. EVITER~2.WAD has no twin, but DOSBox could
        // give that very alias to a neighbouring long name. In the last case D:\~TW1 takes the
        // place of ~TW1 as a file, so the unlisted map moves on to ~TW2.
        std::vector<std::string> links;
    };
    const Case cases[] = {
        // Devices, any case: a '~' in front of the name.
        {{"C:\\DOOM\\ADDONS\\CON.WAD", "c:\\doom\\addons\\nul.wad", "\\DOOM\\ADDONS\\AUX.WAD"},
         {"/c/DOOM/ADDONS/CON.WAD", "/c/DOOM/ADDONS/nul.wad", "/c/DOOM/ADDONS/Aux.Wad"},
         " Y:\\~TW1\\~CON.WAD Y:\\~TW2\\~NUL.WAD Y:\\~TW3\\~AUX.WAD",
         {"Y:\\~TW1\\~CON.WAD /tmp/run/spare/~TW1/~CON.WAD -> /c/DOOM/ADDONS/CON.WAD",
          "Y:\\~TW2\\~NUL.WAD /tmp/run/spare/~TW2/~NUL.WAD -> /c/DOOM/ADDONS/nul.wad",
          "Y:\\~TW3\\~AUX.WAD /tmp/run/spare/~TW3/~AUX.WAD -> /c/DOOM/ADDONS/Aux.Wad"}},
        {{"C:\\DOOM\\ADDONS\\COM1.WAD", "C:\\DOOM\\ADDONS\\LPT1.WAD", "C:\\DOOM\\ADDONS\\PRN.WAD", "C:\\CON\\MAP.WAD"},
         {"/c/DOOM/ADDONS/COM1.WAD", "/c/DOOM/ADDONS/lpt1.wad", "/c/DOOM/ADDONS/PRN.WAD", "/c/CON/MAP.WAD"},
         " Y:\\~TW1\\~COM1.WAD Y:\\~TW2\\~LPT1.WAD Y:\\~TW3\\~PRN.WAD Y:\\~TW4\\MAP.WAD",
         {"Y:\\~TW1\\~COM1.WAD /tmp/run/spare/~TW1/~COM1.WAD -> /c/DOOM/ADDONS/COM1.WAD",
          "Y:\\~TW2\\~LPT1.WAD /tmp/run/spare/~TW2/~LPT1.WAD -> /c/DOOM/ADDONS/lpt1.wad",
          "Y:\\~TW3\\~PRN.WAD /tmp/run/spare/~TW3/~PRN.WAD -> /c/DOOM/ADDONS/PRN.WAD",
          "Y:\\~TW4\\MAP.WAD /tmp/run/spare/~TW4/MAP.WAD -> /c/CON/MAP.WAD"}},
        // Case twins, and a host name like an alias: each its own file.
        {{"C:\\DOOM\\ADDONS\\MAP.WAD", "C:\\DOOM\\ADDONS\\MAP~1.WAD", "C:\\DOOM\\ADDONS\\EVITER~2.WAD"},
         {"/c/DOOM/ADDONS/MAP.WAD", "/c/DOOM/ADDONS/map.wad", "/c/DOOM/ADDONS/EVITER~2.WAD"},
         " Y:\\DOOM\\ADDONS\\MAP.WAD Y:\\DOOM\\ADDONS\\MAP~1.WAD Y:\\DOOM\\ADDONS\\EVITER~2.WAD",
         {"Y:\\DOOM\\ADDONS\\MAP.WAD /tmp/run/spare/DOOM/ADDONS/MAP.WAD -> /c/DOOM/ADDONS/MAP.WAD",
          "Y:\\DOOM\\ADDONS\\MAP~1.WAD /tmp/run/spare/DOOM/ADDONS/MAP~1.WAD -> /c/DOOM/ADDONS/map.wad",
          "Y:\\DOOM\\ADDONS\\EVITER~2.WAD /tmp/run/spare/DOOM/ADDONS/EVITER~2.WAD -> /c/DOOM/ADDONS/EVITER~2.WAD"}},
        // Folders with the spare drive's own names.
        {{"C:\\~TWRUN.BAT\\EVITER~1.WAD", "C:\\~TWRES.TXT\\PLAIN.WAD"},
         {"/c/~TWRUN.BAT/Eviternity.wad", "/c/~TWRES.TXT/PLAIN.WAD"},
         " Y:\\~TW1\\EVITER~1.WAD Y:\\~TW2\\PLAIN.WAD",
         {"Y:\\~TW1\\EVITER~1.WAD /tmp/run/spare/~TW1/EVITER~1.WAD -> /c/~TWRUN.BAT/Eviternity.wad",
          "Y:\\~TW2\\PLAIN.WAD /tmp/run/spare/~TW2/PLAIN.WAD -> /c/~TWRES.TXT/PLAIN.WAD"}},
        // A link standing where a numbered folder would go: the next number.
        {{"D:\\~TW1", "D:\\unlisted map.wad"},
         {"/d/~TW1", "/d/unlisted map.wad"},
         " Y:\\~TW1 Y:\\~TW2\\FILE",
         {"Y:\\~TW1 /tmp/run/spare/~TW1 -> /d/~TW1", "Y:\\~TW2\\FILE /tmp/run/spare/~TW2/FILE -> /d/unlisted map.wad"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tail);
        dosbox::Plan p = dosbox::plan(request(c.args, c.host_args), host());
        EXPECT_EQ(p.dos_error, 0);
        EXPECT_EQ(p.tail, c.tail);
        EXPECT_EQ(links(p), c.links);
    }
}

TEST(DosBoxPlan, NothingIsPlannedWhenTheHostCouldNotSay) {
    dosbox::Host h = host();
    h.failure.error = EIO;
    h.failure.path = "/c/DOOM/ADDONS/PLAIN.WAD";
    dosbox::Plan p = dosbox::plan(request({"C:\\DOOM\\ADDONS\\PLAIN.WAD"}, {"/c/DOOM/ADDONS/PLAIN.WAD"}), h);
    EXPECT_EQ(p.dos_error, 31);
    EXPECT_TRUE(p.command.empty());
    EXPECT_TRUE(p.batch.empty());
}

// The program runs by its own name only if that is a bare name for a plain file in the current
// directory. A path, an alias, a device name or a case twin goes through ~PROG, a folder apart
// from the numbered ones for arguments. The link bears the DOS name of the host file, not the
// typed one: doom.exe with a twin runs as DOOM~1.EXE.
TEST(DosBoxPlan, AProgramNotNamedPlainlyRunsThroughALink) {
    struct Case {
        const char* program;
        const char* host_path;
        const char* runs;  // as the batch names it
        std::vector<std::string> links;
    };
    const Case cases[] = {
        {"DOOM.EXE", "/c/DOOM/DOOM.EXE", "DOOM.EXE", {}},
        {"doom.exe", "/c/DOOM/DOOM.EXE", "doom.exe", {}},
        {"DOOMGA~1.EXE", "/c/DOOM/Doom Game.exe", "Y:\\~PROG\\DOOMGA~1.EXE",
         {"Y:\\~PROG\\DOOMGA~1.EXE /tmp/run/spare/~PROG/DOOMGA~1.EXE -> /c/DOOM/Doom Game.exe"}},
        {"\\DOOM\\DOOM.EXE", "/c/DOOM/DOOM.EXE", "Y:\\~PROG\\DOOM.EXE",
         {"Y:\\~PROG\\DOOM.EXE /tmp/run/spare/~PROG/DOOM.EXE -> /c/DOOM/DOOM.EXE"}},
        {"CON.EXE", "/c/DOOM/CON.EXE", "Y:\\~PROG\\~CON.EXE",
         {"Y:\\~PROG\\~CON.EXE /tmp/run/spare/~PROG/~CON.EXE -> /c/DOOM/CON.EXE"}},
        {"doom.exe", "/c/DOOM/doom.exe", "Y:\\~PROG\\DOOM~1.EXE",
         {"Y:\\~PROG\\DOOM~1.EXE /tmp/run/spare/~PROG/DOOM~1.EXE -> /c/DOOM/doom.exe"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        dosbox::Request r = request({"-x"}, {});
        r.program = c.program;
        r.program_host_path = c.host_path;
        dosbox::Plan p = dosbox::plan(r, host());
        EXPECT_EQ(p.dos_error, 0);
        EXPECT_EQ(p.program, c.runs);
        EXPECT_EQ(links(p), c.links);
        const std::vector<std::string> l = crlf_lines(p.batch);
        // The check for the file and the run itself must name the same thing, or a program that
        // exists could be reported missing.
        EXPECT_EQ(l[3], "IF NOT EXIST " + std::string(c.runs) + " GOTO NOPROG");
        EXPECT_EQ(l[5], std::string(c.runs) + " -x");
    }
}

// The limit of 126 includes the leading space and applies to the tail after linking. The third
// case is 1 + 108 + 1 + 13 = 123 as given, but D:\~TWRUN.BAT becomes Y:\~TW1\~TWRUN.BAT, 18
// characters, and the sum is 128.
TEST(DosBoxPlan, TailsThatCannotReachTheProgramAsGivenAreRefused) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> host_args;
        // 8 is a tail too long, 87 one that could not pass unchanged: redirection or a pipe
        // outside quotes, or a control character such as a tab or line end. An open quote carries
        // over from one argument to the next, so the '>' in the second last case is still quoted,
        // while in the last one the quote was closed before it.
        int error;
    };
    const Case cases[] = {
        {{std::string(125, 'x')}, {}, 0},
        {{std::string(126, 'x')}, {}, 8},
        // Within the limit as given, beyond it once linked.
        {{std::string(108, 'x'), "D:\\~TWRUN.BAT"}, {"", "/d/~TWRUN.BAT"}, 8},
        {{"a>PWNED"}, {}, 87},
        {{"x|y"}, {}, 87},
        {{"<in"}, {}, 87},
        {{"two\r\nlines"}, {}, 87},
        {{"tab\there"}, {}, 87},
        {{"\"a > b | c < d\""}, {}, 0},
        {{"\"open", "quote>"}, {}, 0},
        {{"\"a\"", ">b"}, {}, 87},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        dosbox::Plan p = dosbox::plan(request(c.args, c.host_args), host());
        EXPECT_EQ(p.dos_error, c.error);
        // Only error 87 has a reason here, and it quotes the tail, so the plan keeps the tail even
        // when it refuses.
        EXPECT_EQ(p.reason, c.error == 87 ? "DOSBox cannot pass this command tail on unchanged:" + host_text::quoted(p.tail) : "");
    }
}

TEST(DosBoxResult, TheResultFileGivesTheExitCodeOrWhyThereIsNone) {
    struct Case {
        const char* result;
        int exit_code;
        int error;
        std::string reason;
    };
    const std::string kLost = "DOOMGA~1.EXE was started, but its exit code could not be read back: ";
    const Case cases[] = {
        {"0\r\n", 0, 0, ""},
        {"1 \r\n", 1, 0, ""},
        {"255\r\n", 255, 0, ""},
        {" \t\r\n42", 42, 0, ""},
        {"007", 7, 0, ""},
        {"MISSING\r\n", -1, 2, "DOSBox does not find Y:\\~PROG\\DOOMGA~1.EXE in C:\\DOOM"},
        // As made before DOSBox ran: the program never started.
        {"READY\r\n", -1, 31, "DOSBox ended before DOOMGA~1.EXE did"},
        // The program started: its exit code is not known, and not a failure to start.
        {"RUN\r\n", -1, 31, kLost + "DOSBox ended before it did, or could not write /tmp/run/spare/~TWRES.TXT"},
        {"", -1, 31, kLost + "DOSBox left /tmp/run/spare/~TWRES.TXT empty (a full disk?)"},
        {"\r\n", -1, 31, kLost + "DOSBox left /tmp/run/spare/~TWRES.TXT empty (a full disk?)"},
        {"1000", -1, 31, kLost + "/tmp/run/spare/~TWRES.TXT holds no exit code"},
        {"-1", -1, 31, kLost + "/tmp/run/spare/~TWRES.TXT holds no exit code"},
        {"12x", -1, 31, kLost + "/tmp/run/spare/~TWRES.TXT holds no exit code"},
        {"missing", -1, 31, kLost + "/tmp/run/spare/~TWRES.TXT holds no exit code"},
    };
    dosbox::Request r = request({}, {});
    r.program = "DOOMGA~1.EXE";
    r.program_host_path = "/c/DOOM/Doom Game.exe";
    const dosbox::Plan p = dosbox::plan(r, host());
    ASSERT_EQ(p.program, "Y:\\~PROG\\DOOMGA~1.EXE");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        dosbox::Outcome o = dosbox::outcome(r, p, c.result);
        EXPECT_EQ(o.exit_code, c.exit_code);
        EXPECT_EQ(o.dos_error, c.error);
        EXPECT_EQ(o.reason, c.reason);
    }
    // The result file as the plan has it made, left as it was.
    EXPECT_EQ(dosbox::outcome(r, p, p.result_as_made).reason, "DOSBox ended before DOOMGA~1.EXE did");
}

TEST(DosBoxHost, LookUpFindsCaseTwinsBelowTheDrivesRoot) {
    TempDir t;
    const std::string twin = t.write("c/DOOM/ADDONS/MAP.WAD", "PWAD");
    t.write("c/DOOM/ADDONS/map.wad", "PWAD");
    const std::string alone = t.write("c/DOOM/ADDONS/ONE.WAD", "PWAD");
    const std::string in_twin = t.write("c/DOOM/Maps/X.WAD", "PWAD");
    t.make_dir("c/DOOM/MAPS");
    // Above the drive's root, twins do not matter: DOSBox does not name those folders.
    const std::string above = t.write("A/c2/Y.WAD", "PWAD");
    t.make_dir("a");
    dosbox::Request r = request({"a", "b", "c", "d"}, {twin, alone, in_twin, above});
    r.drive_root = t / "c";
    r.program_host_path = alone;
    dosbox::Host h = dosbox::look_up(r, "/tmp/run");
    EXPECT_EQ(h.failure.error, 0);
    EXPECT_TRUE(h.files[twin].case_twin);
    EXPECT_FALSE(h.files[alone].case_twin);
    EXPECT_TRUE(h.files[in_twin].case_twin);
    EXPECT_FALSE(h.files[above].case_twin);
    EXPECT_FALSE(h.cwd_case_twin);
    // The current folder: a twin of its own, or on its way.
    for (const char* cwd : {"c/DOOM/Maps", "c/DOOM/MAPS", "c/DOOM/Maps/"}) {
        SCOPED_TRACE(cwd);
        r.cwd_host_path = t / cwd;
        EXPECT_TRUE(dosbox::look_up(r, "/tmp/run").cwd_case_twin);
    }
    t.make_dir("c/DOOM/MAPS/SUB");
    r.cwd_host_path = t / "c/DOOM/MAPS/SUB";
    EXPECT_TRUE(dosbox::look_up(r, "/tmp/run").cwd_case_twin);
    for (const char* cwd : {"c/DOOM", "c/DOOM/ADDONS", "c", "A/c2"}) {
        SCOPED_TRACE(cwd);
        r.cwd_host_path = t / cwd;
        EXPECT_FALSE(dosbox::look_up(r, "/tmp/run").cwd_case_twin);
    }
}

TEST(DosBoxHost, LookUpTellsRegularFilesAndTheirDosNames) {
    TempDir t;
    const std::string wad = t.write("ADDONS/Eviternity.wad", "PWAD");
    const std::string plain = t.write("ADDONS/PLAIN.WAD", "PWAD");
    std::filesystem::create_symlink(wad, t / "ADDONS/LINK.WAD");
    dosbox::Request r = request({"a", "b", "c", "d"}, {wad, t / "ADDONS", t / "GONE.WAD", t / "ADDONS/LINK.WAD"});
    r.program_host_path = plain;
    r.cwd_host_path = t / "ADDONS";
    dosbox::Host h = dosbox::look_up(r, "/tmp/run");
    EXPECT_EQ(h.folder, "/tmp/run");
    ASSERT_EQ(h.files.size(), 5u);
    EXPECT_TRUE(h.files[wad].regular);
    EXPECT_EQ(h.files[wad].dos_name, "EVITER~1.WAD");
    EXPECT_TRUE(h.files[plain].regular);
    EXPECT_EQ(h.files[plain].dos_name, "PLAIN.WAD");
    EXPECT_TRUE(h.files[t / "ADDONS/LINK.WAD"].regular);
    EXPECT_FALSE(h.files[t / "ADDONS"].regular);
    EXPECT_FALSE(h.files[t / "GONE.WAD"].regular);
    EXPECT_EQ(h.files[t / "GONE.WAD"].dos_name, "");
    // On a drive whose folder is /, case twins are looked for up to it.
    r.drive_root = "/";
    h = dosbox::look_up(r, "/tmp/run");
    EXPECT_EQ(h.failure.error, 0) << h.failure.path;
    EXPECT_TRUE(h.files[wad].regular);
    // A path the host could not look up (a link to itself on the way) leaves
    // the plan without an answer; it is never taken for no file.
    std::filesystem::create_symlink(t / "LOOP", t / "LOOP");
    r = request({"a"}, {t / "LOOP/X.WAD"});
    r.program_host_path = plain;
    r.cwd_host_path = t / "ADDONS";
    h = dosbox::look_up(r, "/tmp/run");
    EXPECT_EQ(h.failure.error, ELOOP);
    EXPECT_EQ(h.failure.path, t / "LOOP/X.WAD");
    // So does a folder on the current folder's way that cannot be listed.
    r = request({}, {});
    r.drive_root = "/";
    r.program_host_path = plain;
    r.cwd_host_path = t / "LOOP/DOOM";
    h = dosbox::look_up(r, "/tmp/run");
    EXPECT_EQ(h.failure.error, ELOOP);
    EXPECT_EQ(h.failure.path, t / "LOOP");
}
