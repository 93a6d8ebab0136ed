#include <gtest/gtest.h>

#include <algorithm>

#include "dos_path.h"

using namespace dos;

TEST(SplitPath, PartsAndFlags) {
    struct Case {
        const char* path;
        const char* drive;
        const char* dir;
        const char* name;
        const char* ext;
        int flags;
    };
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

TEST(SplitPath, LongPathIsKeptWhole) {
    std::string dir = "\\" + std::string(300, 'D') + "\\";
    PathParts p = split_path("C:" + dir + "DOOM.EXE");
    EXPECT_EQ(p.dir, dir);
    EXPECT_EQ(p.name, "DOOM");
}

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

TEST(DosNames, ValidNamesUpperCasedOthersAliased) {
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
    EXPECT_EQ(na[1], "EVITER~2.WAD");
    EXPECT_EQ(na[0], "EVITER~3.WAD");
    EXPECT_EQ(nb[0], na[2]);
    EXPECT_EQ(nb[1], na[1]);
    EXPECT_EQ(nb[2], na[0]);
}

TEST(DosNames, CaseTwinsAndManyAliasesStayUnique) {
    EXPECT_EQ(dos_names({"a.wad", "A.WAD"}), (std::vector<std::string>{"A~1.WAD", "A.WAD"}));
    std::vector<std::string> host;
    for (int i = 0; i < 12; ++i) host.push_back("longname" + std::to_string(i) + ".wad");
    std::vector<std::string> names = dos_names(host);
    EXPECT_EQ(names[0], "LONGNA~1.WAD");
    EXPECT_EQ(names[9], "LONGN~12.WAD");  // numbered in byte order; shorter base keeps 8 characters
    for (const std::string& n : names) EXPECT_TRUE(is_valid_83(n)) << n;
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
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
