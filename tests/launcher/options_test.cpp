/*
 * Checks how the DoomDir and AddOns settings get their values: from the options table, from
 * TARNWICK.INI through Read_INI, and from the command line through Cmd_Line_Opts. Both routes
 * write to the same two global pointers, so the fixture and the row loops put the initial pointers
 * back before each use. The fixture also gives every test its own drive C: in a temporary folder.
 * Texts are compared where the value matters, and addresses where it matters whether a setting was
 * touched or whose storage it uses.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos_drives.h"
#include "dos_env.h"
#include "tarnwick.h"
#include "tempdir.h"

namespace {

// These hold the pointers and not copies of the texts, so a test can restore a setting and also
// tell by address that it was not assigned.
char* const InitialDoomDir = DoomDir;
char* const InitialAddOns = AddOns;

class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        DoomDir = InitialDoomDir;
        AddOns = InitialAddOns;
    }
    void TearDown() override {
        DoomDir = InitialDoomDir;
        AddOns = InitialAddOns;
    }
    // Declared before drives because members are built in this order and drives takes its folder
    // from t.path().
    TempDir t;
    DosDrives drives{{{'C', t.path()}}, t.path()};
};

struct IniCase {
    std::string content;
    const char* doom_dir;
    const char* add_ons;
    const char* output;
};

}  // namespace

TEST(OptionTable, RecordsAndInitialValues) {
    EXPECT_STREQ(options[0].Opt_Name, "DoomDir");
    EXPECT_EQ(options[0].Opt_Type, OPT_STRING);
    EXPECT_STREQ(options[0].msg_of_opt, "Doom Directory is");
    EXPECT_EQ(options[0].data_ptr, &DoomDir);
    EXPECT_STREQ(options[1].Opt_Name, "AddOns");
    EXPECT_STREQ(options[1].msg_of_opt, "Add-On's Directory is");
    EXPECT_EQ(options[1].data_ptr, &AddOns);
    EXPECT_EQ(options[2].Opt_Type, OPT_END);
    EXPECT_EQ(options[2].Opt_Name, nullptr);
    EXPECT_STREQ(InitialDoomDir, "C:\\DOOM");
    EXPECT_STREQ(InitialAddOns, "C:\\DOOM");
    EXPECT_NE(InitialDoomDir, InitialAddOns);  // held separately
}

// Values come out in upper case and lose one trailing backslash; blanks before a value are
// skipped, while those after it stay. So "   doomdir  =  d:\doom\" gives D:\DOOM, but a value
// ending in a backslash and two blanks keeps all three.
TEST_F(OptionsTest, ReadIniLines) {
    // "AddOns=" is 7 characters, and 7 + 1016 = 1023 fills one line exactly, so the DoomDir=z:\q
    // that follows without a line end is taken as a line of its own.
    const std::string long_value(1016, 'b');
    const std::string long_upper(1016, 'B');
    const IniCase cases[] = {
        {"DoomDir=c:\\games\\doom\n", "C:\\GAMES\\DOOM", "C:\\DOOM", ""},
        {"   doomdir  =  d:\\doom\\\n", "D:\\DOOM", "C:\\DOOM", ""},
        {"DoomDir\t=\tc:\\x\n", "C:\\X", "C:\\DOOM", ""},
        {"%AddOns=E:\\X\n", "C:\\DOOM", "C:\\DOOM", ""},
        {" %AddOns=E:\\X\n", "C:\\DOOM", "C:\\DOOM", "Invalid option in TARNWICK.INI: %AddOns \n"},
        {"AddOns=\n", "C:\\DOOM", "", ""},
        {"AddOns C:\\WADS\n", "C:\\DOOM", ":\\WADS", ""},
        {"AddOns=C:\\WADS  \n", "C:\\DOOM", "C:\\WADS  ", ""},
        {"AddOns=C:\\WADS\\  \n", "C:\\DOOM", "C:\\WADS\\  ", ""},
        {"AddOns=C:\\WADS\\\\\n", "C:\\DOOM", "C:\\WADS\\", ""},
        {"DoomDirX=C:\\\n", "C:\\DOOM", "C:\\DOOM", "Invalid option in TARNWICK.INI: DoomDirX \n"},
        {"=C:\\DOOM\n", "C:\\DOOM", "C:\\DOOM", "Invalid option in TARNWICK.INI:  \n"},
        {"[Paths]\nDoomDir=C:\\DOOM % mine\n", "C:\\DOOM % MINE", "C:\\DOOM",
         "Invalid option in TARNWICK.INI: [Paths] \n"},
        {"DoomDir=C:\\A\nAddOns=C:\\W\nDoomDir=C:\\B\n", "C:\\B", "C:\\W", ""},
        {"", "C:\\DOOM", "C:\\DOOM", ""},
        {"% one\n%two\n\n", "C:\\DOOM", "C:\\DOOM", ""},
        {"DoomDir=C:\\X\r\nAddOns=C:\\Y\r\n", "C:\\X", "C:\\Y", ""},
        {"DoomDir=C:\\X\n\x1a" "AddOns=C:\\Y\n", "C:\\X", "C:\\DOOM", ""},
        {"DoomDir=c:\\\xe9t\xe9\n", "C:\\\xe9T\xe9", "C:\\DOOM", ""},
        // Lines without a value part give the option an empty text.
        {"DoomDir", "", "C:\\DOOM", ""},
        {"AddOns   \n", "C:\\DOOM", "", ""},
        {"AddOns =\n", "C:\\DOOM", "", ""},
        // Too short, or nothing but blanks: skipped, or an empty key.
        {"X", "C:\\DOOM", "C:\\DOOM", ""},
        {"X\n", "C:\\DOOM", "C:\\DOOM", "Invalid option in TARNWICK.INI: X \n"},
        {"   \n", "C:\\DOOM", "C:\\DOOM", "Invalid option in TARNWICK.INI:  \n"},
        // 1023 characters make one line; the rest is the next one.
        {"AddOns=" + long_value + "DoomDir=z:\\q\n", "Z:\\Q", long_upper.c_str(), ""},
    };
    for (const IniCase& c : cases) {
        SCOPED_TRACE(c.content.substr(0, 40));
        // SetUp runs once for the whole test, so each row has to start from the initial pointers
        // itself, or it would see the values of the row before.
        DoomDir = InitialDoomDir;
        AddOns = InitialAddOns;
        t.write("TARNWICK.INI", c.content);
        int result = -1;
        EXPECT_EQ(capture_stdout([&] { result = Read_INI(); }), c.output);
        EXPECT_EQ(result, 0);
        EXPECT_STREQ(DoomDir, c.doom_dir);
        EXPECT_STREQ(AddOns, c.add_ons);
    }
}

TEST_F(OptionsTest, ReadIniKeepsEveryValueForTheRun) {
    t.write("TARNWICK.INI", "DoomDir=C:\\A\n");
    capture_stdout([] { Read_INI(); });
    // Kept across the second read: the text behind it must still be C:\A afterwards, which would
    // fail if Read_INI reused one buffer for its values.
    char* first = DoomDir;
    t.write("TARNWICK.INI", "DoomDir=C:\\B\nAddOns=C:\\W\n");
    capture_stdout([] { Read_INI(); });
    EXPECT_STREQ(first, "C:\\A");
    EXPECT_STREQ(DoomDir, "C:\\B");
}

TEST_F(OptionsTest, ReadIniUsesTheCurrentDosDirectoryIgnoringCase) {
    t.write("TARNWICK.INI", "DoomDir=C:\\ROOT\n");
    t.write("Sub/tarnwick.ini", "DoomDir=C:\\SUB\n");
    // The file in the root holds another value, so reading the wrong folder shows. The DOS name
    // SUB has to find the host folder Sub.
    ASSERT_EQ(dos::chdir("SUB"), 0);
    capture_stdout([] { Read_INI(); });
    EXPECT_STREQ(DoomDir, "C:\\SUB");
}

TEST_F(OptionsTest, MissingIniWarnsWaitsForAKeyAndKeepsDefaults) {
    StdinFrom keys("kz");
    int result = -1;
    std::string out = capture_stdout([&] { result = Read_INI(); });
    EXPECT_EQ(out,
              "Warning: Configuration file not found - TARNWICK.INI.\n"
              "--------          USING DEFAULTS.         -------- \n\n"
              "            PRESS ANY KEY TO CONTINUE\n");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(DoomDir, InitialDoomDir);
    EXPECT_EQ(AddOns, InitialAddOns);
    std::clearerr(stdin);
    EXPECT_EQ(std::getchar(), 'z');  // exactly one key was taken
}

TEST_F(OptionsTest, CommandLine) {
    struct Case {
        std::vector<std::string> args;
        const char* doom_dir;
        const char* add_ons;
        const char* output;
    };
    const char* dash = "Please Start Command Line Options with a '-'\n";
    const Case cases[] = {
        {{}, "C:\\DOOM", "C:\\DOOM", ""},
        {{"-doomdir", "D:\\GAMES\\DOOM"}, "D:\\GAMES\\DOOM", "C:\\DOOM", ""},
        {{"-AddOns", "c:\\wads\\"}, "C:\\DOOM", "c:\\wads\\", ""},
        {{"-DoomDir", "C:\\A", "-DoomDir", "C:\\B"}, "C:\\B", "C:\\DOOM", ""},
        {{"-AddOns", "-DoomDir", "C:\\X"}, "C:\\DOOM", "-DoomDir",
         "Please Start Command Line Options with a '-'\nInvalid Argument: \"C:\\X\"\n"},
        // The first character is dropped whatever it is: "ddOns" names nothing.
        {{"AddOns", "C:\\WADS"}, "C:\\DOOM", "C:\\DOOM",
         "Please Start Command Line Options with a '-'\nInvalid Argument: \"AddOns\"\n"
         "Please Start Command Line Options with a '-'\nInvalid Argument: \"C:\\WADS\"\n"},
        {{"/AddOns", "X"}, "C:\\DOOM", "X", dash},
        {{"-DoomDirX", "C:\\A"}, "C:\\DOOM", "C:\\DOOM",
         "Invalid Argument: \"-DoomDirX\"\nPlease Start Command Line Options with a '-'\n"
         "Invalid Argument: \"C:\\A\"\n"},
        {{"-Foo", "bar"}, "C:\\DOOM", "C:\\DOOM",
         "Invalid Argument: \"-Foo\"\nPlease Start Command Line Options with a '-'\nInvalid Argument: \"bar\"\n"},
        {{"-"}, "C:\\DOOM", "C:\\DOOM", "Invalid Argument: \"-\"\n"},
        {{""}, "C:\\DOOM", "C:\\DOOM", "Please Start Command Line Options with a '-'\nInvalid Argument: \"\"\n"},
        {{"-AddOns"}, "C:\\DOOM", "", "Missing Argument after -AddOns\n"},
        {{"-DoomDir"}, "", "C:\\DOOM", "Missing Argument after -DoomDir\n"},
        {{"-AddOns", "A", "-DoomDir"}, "", "A", "Missing Argument after -DoomDir\n"},
    };
    for (const Case& c : cases) {
        std::string trace;
        for (const std::string& a : c.args) trace += "[" + a + "]";
        SCOPED_TRACE(trace);
        DoomDir = InitialDoomDir;
        AddOns = InitialAddOns;
        // A writable copy that must live until the comparisons below, because a setting may point
        // straight into one of these strings.
        std::vector<std::string> storage = c.args;
        std::vector<char*> argv;
        for (std::string& a : storage) argv.push_back(a.data());
        argv.push_back(nullptr);
        EXPECT_EQ(capture_stdout([&] { Cmd_Line_Opts(static_cast<int>(storage.size()), argv.data()); }), c.output);
        EXPECT_STREQ(DoomDir, c.doom_dir);
        EXPECT_STREQ(AddOns, c.add_ons);
    }
}

TEST_F(OptionsTest, CommandLineValueIsTheArgumentItself) {
    std::string opt = "-AddOns", value = "c:\\x";
    char* argv[] = {opt.data(), value.data(), nullptr};
    Cmd_Line_Opts(2, argv);
    // The same address, so the setting borrows the argument's storage; TearDown replaces the
    // pointer once these local strings are gone.
    EXPECT_EQ(AddOns, value.data());
}

TEST_F(OptionsTest, UnsupportedOptionTypeIsReportedAndSetsNothing) {
    // The options table is global, so the destructor puts the changed type back however the test
    // ends.
    struct TypeGuard {
        TYPES saved = options[0].Opt_Type;
        ~TypeGuard() { options[0].Opt_Type = saved; }
    } guard;
    options[0].Opt_Type = OPT_BOOLEAN;

    t.write("TARNWICK.INI", "DoomDir=C:\\X\nAddOns=C:\\W\n");
    EXPECT_EQ(capture_stdout([] { Read_INI(); }), "Unknown Option Type!/n/n");
    EXPECT_EQ(DoomDir, InitialDoomDir);
    EXPECT_STREQ(AddOns, "C:\\W");

    // The word after the option is not taken as its value.
    std::string a0 = "-DoomDir", a1 = "C:\\X", a2 = "-AddOns", a3 = "Y";
    // Only -DoomDir itself is used up by the report, so C:\X is then read as an option and
    // refused, and "-AddOns Y" works as usual.
    char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), nullptr};
    EXPECT_EQ(capture_stdout([&] { Cmd_Line_Opts(4, argv); }),
              "Unknown Option Type!\n"
              "Please Start Command Line Options with a '-'\nInvalid Argument: \"C:\\X\"\n");
    EXPECT_EQ(DoomDir, InitialDoomDir);
    EXPECT_EQ(AddOns, a3.data());
}
