// Names from outside (file and folder names, paths in TARNWICK.INI, on the
// command line and in the environment) printed by the programs a user runs:
// none reaches the terminal raw, whatever message carries it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "program_run.h"
#include "world.h"

using menutest::World;

namespace {

namespace fs = std::filesystem;

// Retitles and clears a terminal, then starts a line of its own.
const std::string kName = "\x1b]0;pwned\x07\x1b[2J\ntail";

// The temporary stream is closed at the end of the statement, so the bytes are on disk before a
// program starts. A failed write goes unreported.
void write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// Replaces the file the World constructor wrote, so the text must hold both settings if the menu
// is to find them.
void ini(const World& w, const std::string& text) { write(w.drive_c() / "TARNWICK.INI", text); }

const char* const kDefaultIni = "DoomDir=C:\\DOOM\r\nAddOns=C:\\DOOM\\ADDONS\r\n";

// A drive D: on a folder of that name, without a DOOM.EXE or an add-on.
ProgramEnv drive_d(const World& w) {
    // The control bytes sit in the host folder's name, while the DOS side sees just D:. A host
    // name may hold any byte but a slash and a NUL, so kName has neither.
    const fs::path d = w.root() / ("D" + kName);
    fs::create_directory(d);
    return {{"TARNWICK_DRIVE_D", d.string()}};
}

// The menu run as an unprivileged user, so that a file's mode keeps it out.
ProgramRun run_as_nobody(const World& w, const std::string& script) {
    write(w.file("script.txt"), script);
    // mkdtemp makes the folder for its owner alone, and the other user has to get in to read the
    // script. Root would ignore a file's mode of 0, which is why the user is changed at all.
    fs::permissions(w.root(), fs::perms::all, fs::perm_options::add);
    return run_program({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                        TARNWICK_BINARY_DIR "/tarnwick"},
                       w.drive_c().string(),
                       {{"TARNWICK_VIDEO", "headless"},
                        {"TARNWICK_SCRIPT", w.file("script.txt").string()},
                        {"TARNWICK_DRIVE_C", w.drive_c().string()}},
                       60);
}

ProgramRun setup(const World& w, const std::vector<std::string>& args) {
    std::vector<std::string> argv{TARNWICK_BINARY_DIR "/tarnwick-setup"};
    argv.insert(argv.end(), args.begin(), args.end());
    // HOME and the working folder both point into the World, so what the setup program puts there
    // goes away with it.
    return run_program(argv, w.root().string(), {{"HOME", w.root().string()}}, 60);
}

struct Case {
    const char* what;
    // World::run returns a RunResult, which is cut down to its ProgramRun part here. The test
    // needs the printed text and not the games.
    std::function<ProgramRun(World&)> run;
};

const Case kCases[] = {
    {"an add-on ? cannot read",
     [](World& w) {
         w.add_wad("A.WAD", std::string(400, '\0'));
         w.add_wad(kName + ".wad", std::string(400, '\0'));
         ::chmod((w.addons() / (kName + ".wad")).c_str(), 0);
         // Down leaves A.WAD for the unreadable file, so that ? is asked about that one.
         return run_as_nobody(w, "key Down\nkey ?\nkey Esc\n");
     }},
    {"an add-on folder on a drive of that name, holding no add-on",
     [](World& w) {
         ini(w, "DoomDir=C:\\DOOM\r\nAddOns=D:\\\r\n");
         return w.run("key Esc\n", drive_d(w));
     }},
    {"a DOOM folder on a drive of that name, without DOOM.EXE",
     [](World& w) {
         // With no add-on at all the menu ends before Enter could start anything, so cases about
         // other messages add this file.
         w.add_wad("A.WAD", "PWAD");
         ini(w, "DoomDir=D:\\\r\nAddOns=C:\\DOOM\\ADDONS\r\n");
         return w.run("key Enter\nkey Esc\n", drive_d(w));
     }},
    {"AddOns in TARNWICK.INI",
     [](World& w) {
         // The line end inside kName splits the setting: the value stops before it, and "tail"
         // stands on a line of its own.
         ini(w, "DoomDir=C:\\DOOM\r\nAddOns=C:\\" + kName + "\r\n");
         return w.run("key Esc\n");
     }},
    {"DoomDir in TARNWICK.INI, without a drive",
     [](World& w) {
         w.add_wad("A.WAD", "PWAD");
         ini(w, "DoomDir=" + kName + "\r\nAddOns=C:\\DOOM\\ADDONS\r\n");
         return w.run("key Enter\nkey Esc\n");
     }},
    {"an unknown key in TARNWICK.INI",
     [](World& w) {
         w.add_wad("A.WAD", "PWAD");
         ini(w, std::string(kDefaultIni) + kName + "=1\r\n");
         return w.run("key Esc\n");
     }},
    {"an unknown option on the command line",
     [](World& w) {
         w.add_wad("A.WAD", "PWAD");
         return w.run("key Esc\n", {}, {"-" + kName});
     }},
    {"-AddOns on the command line",
     [](World& w) { return w.run("key Esc\n", {}, {"-AddOns", "C:\\" + kName}); }},
    {"a DOSBox command that is not there",
     [](World& w) {
         w.add_wad("A.WAD", "PWAD");
         // Replaces the fake game, a host program, with 64 bytes starting with the DOS signature
         // "MZ", so that the launch turns to the DOSBox command.
         write(w.drive_c() / "DOOM" / "DOOM.EXE", "MZ" + std::string(62, '\0'));
         return w.run("key Enter\nkey Esc\n", {{"TARNWICK_DOSBOX", "/nonexistent/" + kName}});
     }},
    {"TARNWICK_VIDEO",
     [](World& w) {
         w.add_wad("A.WAD", "PWAD");
         return w.run("key Esc\n", {{"TARNWICK_VIDEO", kName}});
     }},
    {"DISPLAY",
     [](World& w) {
         w.add_wad("A.WAD", "PWAD");
         // Removing WAYLAND_DISPLAY keeps SDL from finding a Wayland session of the desktop, so
         // the name in DISPLAY is the one tried.
         return w.run("key Esc\n", {{"TARNWICK_VIDEO", "sdl"}, {"DISPLAY", kName}, {"WAYLAND_DISPLAY", std::nullopt}});
     }},
    {"a word of the input script",
     [](World& w) {
         w.add_wad("A.WAD", "PWAD");
         // kName itself would not do here: its line end would close the script command and make
         // "tail" a second one.
         return w.run("key \x1b]0;pwned\x07\x1b[2J\n");
     }},
    {"an input script that is not there",
     [](World& w) {
         w.add_wad("A.WAD", "PWAD");
         return w.run("", {{"TARNWICK_SCRIPT", w.file(kName).string()}});
     }},
    {"tarnwick-setup: an unknown option", [](World& w) { return setup(w, {"--" + kName}); }},
    {"tarnwick-setup: an engine that is not there",
     [](World& w) { return setup(w, {"--engine", w.file(kName).string()}); }},
    {"tarnwick-setup: a folder inside a file",
     [](World& w) {
         // TARNWICK.INI is a regular file, so no folder can be made below it. The engine and IWAD
         // arguments name paths that exist, which leaves the folder to fail.
         return setup(w, {"--engine", "/bin/true", "--iwad", "/dev/null", (w.drive_c() / "TARNWICK.INI" / kName).string()});
     }},
    {"wadtool: a WAD file that is not there",
     [](World& w) {
         return run_program({TARNWICK_BINARY_DIR "/tools/wadtool/wadtool", w.file(kName).string(), w.file("out.wad").string(), "E1M1"},
                            w.root().string());
     }},
};

TEST(RawNames, NoControlCharacterOfANameReachesTheTerminal) {
    for (const Case& c : kCases) {
        // A fresh World for each case, since the cases rewrite the INI file, replace DOOM.EXE or
        // take a file's permissions away.
        World w;
        const ProgramRun r = c.run(w);
        // A message may go to either stream, so both are searched as one text.
        const std::string printed = r.out + r.err;
        // The name was printed, quoted as a shell reads it back...
        EXPECT_NE(printed.find("$'\\033'']0;"), std::string::npos) << c.what << ":\n" << printed;
        // ...and none of its bytes a terminal acts on, nor its line end.
        EXPECT_EQ(printed.find_first_of("\x1b\x07"), std::string::npos) << c.what << ":\n" << printed;
        // Messages have line ends of their own, so a plain search for one would prove nothing. A
        // line end directly before "tail" can only be the name's.
        EXPECT_EQ(printed.find("\ntail"), std::string::npos) << c.what << ":\n" << printed;
    }
}

}  // namespace
