/*
 * Checks the pure string side of DOS paths: splitting, drive prefixes, 8.3 validity, device names,
 * wildcard matching and the short names given to a folder's entries. No disk is touched; a folder
 * is just a vector of host names, and the result holds the DOS name of each at the same index.
 * Small folders are compared with names written out by hand, large and random ones with
 * reference_dos_names, which serves as the yardstick for the numbering.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "dos_path.h"
#include "reference_dos_names.h"

using namespace dos;

namespace {

// `count` host names "<stem><i><suffix>".
void add_numbered(std::vector<std::string>* folder, const std::string& stem, int count, const std::string& suffix) {
    // The numbers are not padded, so byte order differs from counting order: longname10 sorts
    // before longname2.
    for (int i = 0; i < count; ++i) folder->push_back(stem + std::to_string(i) + suffix);
}

}  // namespace

// The parts keep their separators: the drive its colon, the directory its closing slash, the
// extension its dot. Joined again they give the path unchanged, and flags has one bit for each
// part present, plus one for wildcards.
TEST(SplitPath, PartsAndFlags) {
    struct Case {
        const char* path;
        const char* drive;
        const char* dir;
        const char* name;
        const char* ext;
        int flags;
    };
    // The extension starts at the last dot of the last part, so x.tar.gz splits into x.tar and
    // .gz, and the dot in the folder B.C does not count. ".." is a name without an extension.
    const Case cases[] = {
        {"C:\\DOOM\\DOOM.EXE", "C:", "\\DOOM\\", "DOOM", ".EXE", DRIVE | DIRECTORY | FILENAME | EXTENSION},
        {"DOOM\\DOOM.EXE", "", "DOOM\\", "DOOM", ".EXE", DIRECTORY | FILENAME | EXTENSION},
        {"C:\\DOOM.EXE", "C:", "\\", "DOOM", ".EXE", DRIVE | DIRECTORY | FILENAME | EXTENSION},
        {"c:\\doom\\DOOM.EXE", "c:", "\\doom\\", "DOOM", ".EXE", DRIVE | DIRECTORY | FILENAME | EXTENSION},
        {"C:/A/B/x.tar.gz", "C:", "/A/B/", "x.tar", ".gz", DRIVE | DIRECTORY | FILENAME | EXTENSION},
        {"C:", "C:", "", "", "", DRIVE},
        {"C:NAME", "C:", "", "NAME", "", DRIVE | FILENAME},
        {"\\*.wad", "", "\\", "*", ".wad", WILDCARDS | DIRECTORY | FILENAME | EXTENSION},
        {"A\\B.C\\NAME", "", "A\\B.C\\", "NAME", "", DIRECTORY | FILENAME},
        {"..", "", "", "..", "", FILENAME},
        {"1:\\X", "", "1:\\", "X", "", DIRECTORY | FILENAME},  // no drive letter
        {"", "", "", "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        PathParts p = split_path(c.path);
        EXPECT_EQ(p.drive, c.drive);
        EXPECT_EQ(p.dir, c.dir);
        EXPECT_EQ(p.name, c.name);
        EXPECT_EQ(p.ext, c.ext);
        EXPECT_EQ(p.flags, c.flags);
    }
}

// '@' and '[' are the ASCII neighbours of 'A' and 'Z', and 0xC3 is no ASCII letter, so the ends of
// the letter range are tested too. The drive comes back in upper case; the rest is left as given.
TEST(DrivePrefix, OneLetterAndAColon) {
    struct Case {
        const char* path;
        char drive;
        const char* rest;
    } cases[] = {
        {"C:\\DOOM", 'C', "\\DOOM"}, {"c:doom", 'C', "doom"}, {"z:", 'Z', ""}, {"C", '\0', "C"},
        {"1:\\X", '\0', "1:\\X"}, {"@:X", '\0', "@:X"},  {"[:X", '\0', "[:X"}, {"\xC3:X", '\0', "\xC3:X"},
        {":X", '\0', ":X"},          {"", '\0', ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(drive_of(c.path), c.drive) << c.path;
        EXPECT_EQ(after_drive(c.path), c.rest) << c.path;
    }
    EXPECT_EQ(on_drive('C', "DOOM\\ADDONS"), "C:\\DOOM\\ADDONS");
    EXPECT_EQ(on_drive('Y', ""), "Y:\\");
}

TEST(SplitPath, LongPathIsKeptWhole) {
    // With its two slashes the directory has 302 characters, and none may be cut off.
    std::string dir = "\\" + std::string(300, 'D') + "\\";
    PathParts p = split_path("C:" + dir + "DOOM.EXE");
    EXPECT_EQ(p.dir, dir);
    EXPECT_EQ(p.name, "DOOM");
}

// A valid name has one to eight characters, then optionally a dot with one to three more. Lower
// case is allowed; spaces, a second dot, a bare closing dot and non-ASCII bytes are not.
TEST(Valid83, Table) {
    const std::pair<const char*, bool> cases[] = {
        {"DOOM.EXE", true},      {"doom.exe", true},      {"A", true},           {"ABCDEFGH.IJK", true},
        {"A-B_C$!.~{}", true},   {"ABCDEFGHI.WAD", false}, {"A.WADS", false},     {"A.", false},
        {".WAD", false},         {"A.B.C", false},        {"MY MAP.WAD", false}, {"A+B.WAD", false},
        {"A[1].WAD", false},     {"", false},             {".", false},          {"..", false},
        {"\xc3\xa9T\xc3\xa9.WAD", false},
    };
    for (const auto& [name, valid] : cases) EXPECT_EQ(is_valid_83(name), valid) << name;
}

// What stands before the dot decides: con.wad is a device and MAP.CON is not. COM and LPT need
// exactly one digit from 1 to 9.
TEST(DeviceName, Table) {
    const std::pair<const char*, bool> cases[] = {
        {"CON", true},      {"con.wad", true},   {"Nul.WAD", true},  {"AUX.TXT", true},  {"prn", true},
        {"COM1.WAD", true}, {"lpt9.wad", true},  {"CLOCK$", true},   {"EMMXXXX0", true}, {"COM0.WAD", false},
        {"COM10", false},   {"LPT.WAD", false},  {"CONS.WAD", false}, {"XCON.WAD", false}, {"MAP.CON", false},
        {"", false},
    };
    for (const auto& [name, device] : cases) EXPECT_EQ(is_device_name(name), device) << name;
}

TEST(DosNames, ValidNamesUpperCasedOthersAliased) {
    // Spaces and leading dots are dropped, and characters not allowed become "_", with a two-byte
    // letter giving one "_". The base is then cut to make room for the number and the extension to
    // three characters, so x.backup becomes X~1.BAC.
    std::vector<std::string> host = {"doom.wad", "Eviternity.wad", "my map;$(rm).wad", ".hidden.wad",
                                     "README", "x.backup", "\xc3\xa9t\xc3\xa9.wad"};
    std::vector<std::string> expected = {"DOOM.WAD", "EVITER~1.WAD", "MYMAP_~1.WAD", "HIDDEN~1.WAD",
                                         "README",   "X~1.BAC",      "_T_~1.WAD"};
    EXPECT_EQ(dos_names(host), expected);
}

TEST(DosNames, NumbersFollowHostNameOrderWhateverTheListingOrder) {
    // Same folder contents listed in two orders give the same aliases.
    std::vector<std::string> a = {"Eviternity2.wad", "Eviternity.wad", "EVITER~1.WAD"};
    std::vector<std::string> b = {"EVITER~1.WAD", "Eviternity.wad", "Eviternity2.wad"};
    std::vector<std::string> na = dos_names(a);
    std::vector<std::string> nb = dos_names(b);
    // A real name is never taken by an alias.
    EXPECT_EQ(na[2], "EVITER~1.WAD");
    // Number 1 belongs to the real file EVITER~1.WAD. Eviternity.wad gets 2 and Eviternity2.wad 3,
    // since '.' sorts before '2'.
    EXPECT_EQ(na[1], "EVITER~2.WAD");
    EXPECT_EQ(na[0], "EVITER~3.WAD");
    EXPECT_EQ(nb[0], na[2]);
    EXPECT_EQ(nb[1], na[1]);
    EXPECT_EQ(nb[2], na[0]);
}

TEST(DosNames, CaseTwinsAndManyAliasesStayUnique) {
    // A.WAD sorts first and keeps its name, so a.wad, though valid as well, has to take an alias.
    EXPECT_EQ(dos_names({"a.wad", "A.WAD"}), (std::vector<std::string>{"A~1.WAD", "A.WAD"}));
    std::vector<std::string> host;
    for (int i = 0; i < 12; ++i) host.push_back("longname" + std::to_string(i) + ".wad");
    std::vector<std::string> names = dos_names(host);
    EXPECT_EQ(names[0], "LONGNA~1.WAD");
    // In byte order 10 and 11 come right after 1, which makes longname9 the twelfth name. "~12"
    // takes three of the eight characters and leaves LONGN.
    EXPECT_EQ(names[9], "LONGN~12.WAD");  // numbered in byte order; shorter base keeps 8 characters
    for (const std::string& n : names) EXPECT_TRUE(is_valid_83(n)) << n;
    // std::unique drops only equal neighbours, so the names are sorted first; getting end() back
    // means there was no duplicate.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
}

TEST(DosNames, CaseTwinsBesideARealTildeNameKeepItFromAnAlias) {
    // Each case twin puts its name into the text block twice (its own, then
    // an alias): the block outgrows what was set aside for it while the real
    // '~' names are still looked up.
    const std::vector<std::string> host = {"ABCDEF~1.WAD", "AAAAAAAA.WAD", "Aaaaaaaa.wad", "aaaaaaaa.wad",
                                           "abcdefghij.wad"};
    // AAAAAAAA.WAD keeps its name and its two twins take ~1 and ~2. The long name would be
    // ABCDEF~1.WAD, but a real file has that, so it becomes ABCDEF~2.WAD.
    const std::vector<std::string> expected = {"ABCDEF~1.WAD", "AAAAAAAA.WAD", "AAAAAA~1.WAD", "AAAAAA~2.WAD",
                                               "ABCDEF~2.WAD"};
    EXPECT_EQ(dos_names(host), expected);
    // Many twins and many '~' names, so the block moves more than once.
    std::vector<std::string> many;
    for (int i = 0; i < 200; ++i) {
        const std::string n = std::to_string(10000000 + i);
        // n has eight digits and substr(3) leaves the last five, so the name is T~00000.WAD for i
        // = 0: a valid 8.3 name that already holds a tilde.
        many.push_back("T~" + n.substr(3) + ".WAD");
        many.push_back(n + ".WAD");
        many.push_back(n + ".wad");
        many.push_back(n + ".Wad");
        many.push_back("t long name " + n + ".wad");
    }
    // These take all one-digit numbers for the prefix TLONGN, so the long names above start at
    // TLONG~10.WAD.
    for (int k = 1; k <= 9; ++k) many.push_back("TLONGN~" + std::to_string(k) + ".WAD");
    EXPECT_EQ(dos_names(many), reference_dos_names(many));
}

TEST(DosNames, SameAsTryingEveryNumberOnCollidingFolders) {
    std::vector<std::vector<std::string>> folders;
    // Past ~9 and ~99 the prefix shortens, and real names take numbers of each width.
    std::vector<std::string> f;
    // 120 names run through all three widths: LONGNA~1, LONGN~10 and LONG~100.
    add_numbered(&f, "longname", 120, ".wad");
    // LONGNA~2.WA and LONGNA~4 block no number for the .wad names, because an alias is taken only
    // when its extension is the same too.
    for (const char* real : {"LONGNA~1.WAD", "longna~3.wad", "LONGN~10.WAD", "LONGN~11.WAD", "LONG~100.WAD",
                             "LONGN~99.WAD", "LONGNA~9.WAD", "LONGNA~2.WA", "LONGNA~4"}) {
        f.push_back(real);
    }
    folders.push_back(f);
    // Short bases keep their whole base at every width and meet long bases
    // cut to the same prefix: "ABCDE" is both a base and a cut "ABCDEFGH".
    f.clear();
    // Nine or more characters before the dot, so each of these needs an alias.
    add_numbered(&f, "abcdefgh", 30, ".wad");
    for (const char* name : {"abc de.wad", "ab cde.wad", "a bcde.wad", "abcd e.wad", "a b c d e.wad", "ABC DE.wad",
                             "abcde.wad.wad", "abcde~1.wad", "ABCDE~10.WAD", "abcdef~1.wad"}) {
        f.push_back(name);
    }
    add_numbered(&f, "a b", 25, "");
    add_numbered(&f, "ab c", 12, ".wad");
    folders.push_back(f);
    // Same prefix, different extensions, case twins, no extension, dots only.
    f.clear();
    // The .wad and .WAD sets differ only in case and share one run of numbers, while .deh and no
    // extension each have their own.
    add_numbered(&f, "Eviternity", 15, ".wad");
    add_numbered(&f, "Eviternity", 15, ".WAD");
    add_numbered(&f, "eviternity", 11, ".deh");
    add_numbered(&f, "eviternity", 11, "");
    for (const char* name : {"EVITER~1", "eviter~1.wad", "Eviter~1.WAD", "...", ".wad", "..wad", "a.b.c", "_~1.WAD",
                             "\xc3\xa9t\xc3\xa9.wad", "\xc3\xa9.wad"}) {
        f.push_back(name);
    }
    folders.push_back(f);
    // A thousand names on one prefix reach ~1000 and a 3-character prefix.
    f.clear();
    // Four digits and the tilde leave three characters, so the names go from SAME~999 to SAM~1000.
    // The two real names below take one number on either side of that step.
    add_numbered(&f, "samename", 1150, ".wad");
    f.push_back("SAME~500.WAD");
    f.push_back("SAM~1001.WAD");
    folders.push_back(f);

    for (std::size_t k = 0; k < folders.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(dos_names(folders[k]), reference_dos_names(folders[k]));
        // The same folder listed backwards must agree with the reference as well.
        std::vector<std::string> reversed(folders[k].rbegin(), folders[k].rend());
        EXPECT_EQ(dos_names(reversed), reference_dos_names(reversed));
    }
}

TEST(DosNames, SameAsTryingEveryNumberOnRandomFolders) {
    // Names from a few stems, so that prefixes, cut prefixes, real names with
    // '~' and case twins collide often.
    const std::vector<std::string> stems = {"a", "ab", "abc", "abcde", "abcdef", "abcdefg", "abcdefghij", "ab~1",
                                            "ab~12", "abcd~1", "abcde~1", "abcd~10", "abc~100", "a b", "a.b", "A"};
    const std::vector<std::string> exts = {"", ".wad", ".WAD", ".wa", ".wadx", ".d", ".", ".a.b"};
    // A fixed seed makes a failing round come back on the next run.
    std::mt19937 rng(12);
    for (int round = 0; round < 60; ++round) {
        std::vector<std::string> folder;
        // A folder cannot hold the same name twice, so repeats are drawn again. The comparison
        // minds case, which lets case twins through.
        std::set<std::string> seen;
        // Fifty rounds have at most 60 names; the last ten may have up to 400, enough for longer
        // numbers.
        int size = std::uniform_int_distribution<int>(1, round < 50 ? 60 : 400)(rng);
        while (static_cast<int>(folder.size()) < size) {
            std::string name = stems[rng() % stems.size()];
            if (rng() % 3 == 0) name += std::to_string(rng() % 120);
            if (rng() % 4 == 0) name = to_upper(name);
            name += exts[rng() % exts.size()];
            if (seen.insert(name).second) folder.push_back(name);
        }
        SCOPED_TRACE(round);
        // Stops at the first folder that differs; the trace gives its round.
        ASSERT_EQ(dos_names(folder), reference_dos_names(folder));
    }
}

TEST(Wildcard, Table) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    const Case cases[] = {
        {"*.wad", "A.WAD", true},       {"*.wad", "a.wad", true},      {"*.WAD", "ABCDEFGH.wAd", true},
        {"*.wad", "A.WA", false},       {"*.wad", "WAD", false},       {"*.wad", "A.WADX", false},
        {"*.*", "README", true},        {"*.*", "A.B", true},          {"*", "README", true},
        {"*", "A.B", false},            {"?.WAD", "A.WAD", true},      {"?.WAD", "AB.WAD", false},
        {"A??.WAD", "A.WAD", true},     {"A*B.WAD", "AXYZ.WAD", true},  // '*' ends its part
        {"MAP0?.WAD", "MAP01.WAD", true}, {"DOOM.EXE", "doom.exe", true}, {"DOOM.EXE", "DOOM.COM", false},
    };
    for (const Case& c : cases) EXPECT_EQ(wildcard_match(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}
