// The packaged desktop entry run the way a desktop runs it: its Exec key
// taken apart by the Desktop Entry rules, the command started in a terminal
// (a pseudo-terminal here) with the unpacked package's files and a home
// folder made by the packaged tarnwick-setup, or one without a DOOM folder.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>

#include "program_run.h"
#include "tempdir.h"

namespace fs = std::filesystem;

namespace {

const std::string kRoot = TARNWICK_UNPACKED;

// The value of `key` in the [Desktop Entry] group, its string escapes undone.
std::optional<std::string> entry_value(const std::string& entry, const std::string& key) {
    std::istringstream in(entry);
    bool in_group = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] == '[') in_group = line == "[Desktop Entry]";
        if (!in_group || line.rfind(key + "=", 0) != 0) continue;
        std::string value;
        for (std::size_t i = key.size() + 1; i < line.size(); ++i) {
            if (line[i] != '\\' || i + 1 == line.size()) {
                value += line[i];
                continue;
            }
            const char c = line[++i];
            value += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
        }
        return value;
    }
    return std::nullopt;
}

// The program and arguments of an Exec value: blanks separate arguments,
// double quotes group them (\" \` \$ \\ inside), %% is a %, and the field
// codes (%f, %U, ...) of files a desktop would pass are dropped, as when it
// starts the entry with none. A reserved character outside quotes is an
// error (nullopt).
std::optional<std::vector<std::string>> exec_argv(const std::string& exec) {
    std::vector<std::string> args;
    std::string arg;
    bool have = false, quoted = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '\\' && i + 1 < exec.size() && std::string("\"`$\\").find(exec[i + 1]) != std::string::npos) {
                arg += exec[++i];
            } else {
                arg += c;
            }
        } else if (c == ' ') {
            if (have) args.push_back(arg);
            arg.clear();
            have = false;
        } else if (c == '"') {
            quoted = have = true;
        } else if (std::string("\t\n'\\><~|&;$*?#()`").find(c) != std::string::npos) {
            return std::nullopt;
        } else {
            arg += c;
            have = true;
        }
    }
    if (quoted) return std::nullopt;
    if (have) args.push_back(arg);
    std::vector<std::string> argv;
    for (const std::string& a : args) {
        std::string out;
        bool field_code_only = a.size() == 2 && a[0] == '%' && a[1] != '%';
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (a[i] == '%' && i + 1 < a.size()) {
                if (a[i + 1] == '%') out += '%';
                ++i;
            } else {
                out += a[i];
            }
        }
        if (!field_code_only) argv.push_back(out);
    }
    return argv;
}

// What a terminal showed, and how often a key was pressed in it.
struct TerminalRun {
    int exit_code = -1;
    std::string screen;
    int keys = 0;
};

// Runs argv in a new pseudo-terminal in `cwd` with the environment `env`
// (nothing else). Each time it has been quiet for half a second with one of
// `prompts` as its last words, a key is pressed: the next of `keys`, then x.
TerminalRun run_in_terminal(const std::vector<std::string>& argv, const std::string& cwd,
                            const std::map<std::string, std::string>& env, const std::vector<std::string>& prompts,
                            const std::string& keys = "") {
    TerminalRun r;
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0) return r;
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0) _exit(126);
        clearenv();
        for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const auto prompting = [&] {
        std::string end = r.screen;
        while (!end.empty() && (end.back() == '\n' || end.back() == '\r' || end.back() == ' ')) end.pop_back();
        for (const std::string& p : prompts)
            if (end.size() >= p.size() && end.compare(end.size() - p.size(), p.size(), p) == 0) return true;
        return false;
    };
    bool pressed = false;  // since the last output
    int status = 0;
    for (;;) {
        pollfd p{master, POLLIN, 0};
        const int ready = poll(&p, 1, 500);
        if (ready > 0 && (p.revents & POLLIN)) {
            char buf[4096];
            const ssize_t n = read(master, buf, sizeof buf);
            if (n > 0) {
                r.screen.append(buf, static_cast<std::size_t>(n));
                pressed = false;
                continue;
            }
        }
        if (ready != 0) {  // the terminal closed: the program ended
            waitpid(pid, &status, 0);
            break;
        }
        if (waitpid(pid, &status, WNOHANG) == pid) break;
        if (!pressed && prompting()) {
            const char k = static_cast<std::size_t>(r.keys) < keys.size() ? keys[static_cast<std::size_t>(r.keys)] : 'x';
            if (write(master, &k, 1) != 1) break;
            pressed = true;
            ++r.keys;
        }
        if (std::chrono::steady_clock::now() > deadline) kill(pid, SIGKILL);
    }
    close(master);
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

const char kClosePrompt[] = "Press any key to close this window.";
const char kReopenPrompt[] = "Press M to open the menu again, any other key to close this window.";

class PackagedDesktopEntry : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string entry = read_host_file(kRoot + "/usr/share/applications/tarnwick.desktop");
        ASSERT_FALSE(entry.empty()) << "the package is not unpacked in " << kRoot;
        EXPECT_EQ(entry_value(entry, "Terminal"), "true");
        const auto exec = entry_value(entry, "Exec");
        ASSERT_TRUE(exec.has_value());
        const auto argv = exec_argv(*exec);
        ASSERT_TRUE(argv.has_value()) << *exec;
        ASSERT_FALSE(argv->empty());
        // Installed under /usr; here in the unpacked package.
        command = *argv;
        ASSERT_EQ(command[0].rfind("/usr/", 0), 0u) << command[0];
        command[0] = kRoot + command[0];

        t.make_dir("home");
        // A stand-in engine that logs where it ran and what it was given.
        const std::string engine = t.write("bin/chocolate-doom", "#!/bin/sh\n{ echo \"cwd=$(pwd)\"; "
                                                                 "for a in \"$@\"; do echo \"arg=$a\"; done; } >> '" +
                                                                     t / "engine.log" + "'\n");
        chmod(engine.c_str(), 0755);
        t.write("wads/doom.wad", std::string("IWAD\0\0\0\0\x0c\0\0\0", 12));
        // A desktop session's PATH without the package's programs on it: the
        // entry must find the menu itself.
        env = {{"HOME", t / "home"},
               {"PATH", t / "bin" + ":/usr/bin:/bin"},
               {"DOOMWADDIR", t / "wads"},
               {"TERM", "xterm"},
               {"TARNWICK_VIDEO", "headless"},
               {"TARNWICK_MOUSE", "0"},
               {"TARNWICK_SCRIPT", t.write("script", "key Enter\nwait 1000\nkey Esc\nwait 1000\n")}};
    }

    // The packaged tarnwick-setup run in the home folder with `args`.
    void set_up_home(const std::vector<std::string>& args = {}) {
        std::vector<std::string> argv{kRoot + "/usr/games/tarnwick-setup"};
        argv.insert(argv.end(), args.begin(), args.end());
        const ProgramRun r = run_program(argv, t / "home",
                                         {{"HOME", t / "home"}, {"PATH", t / "bin:/usr/bin:/bin"},
                                          {"DOOMWADDIR", t / "wads"}, {"DOOMWADPATH", std::nullopt},
                                          {"XDG_DATA_HOME", std::nullopt}, {"XDG_DATA_DIRS", t / "none"}},
                                         60);
        ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    }

    TempDir t;
    std::vector<std::string> command;
    std::map<std::string, std::string> env;
};

}  // namespace

TEST(DesktopExec, TakenApartByTheDesktopEntryRules) {
    struct Case {
        std::string exec;
        std::optional<std::vector<std::string>> argv;
    } cases[] = {
        {"/usr/libexec/tarnwick/start-menu", std::vector<std::string>{"/usr/libexec/tarnwick/start-menu"}},
        {"\"/opt/my games/start\" -x %f", std::vector<std::string>{"/opt/my games/start", "-x"}},
        {"\"/opt/\\$x/a\\\"b\" 100%%", std::vector<std::string>{"/opt/$x/a\"b", "100%"}},
        {"start  two", std::vector<std::string>{"start", "two"}},
        {"start $HOME", std::nullopt},
        {"\"unclosed", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(exec_argv(c.exec), c.argv) << c.exec;
    EXPECT_EQ(entry_value("[Desktop Entry]\nExec=a\\sb\\\\c\n[Other]\nName=x\n", "Exec"), "a b\\c");
    EXPECT_EQ(entry_value("[Desktop Entry]\nExec=a\n[Other]\nName=x\n", "Name"), std::nullopt);
}

TEST_F(PackagedDesktopEntry, OpensTheMenuInTheFolderTarnwickSetupMade) {
    set_up_home();
    t.write("home/DOOM/ADDONS/alpha.wad", "PWAD");
    // The menu's own notice after the game waits for a key too.
    const TerminalRun r = run_in_terminal(command, t / "home", env, {kClosePrompt, "Press any KEY to continue..."});
    EXPECT_EQ(r.exit_code, 0) << r.screen;
    EXPECT_EQ(r.screen.find(kClosePrompt), std::string::npos) << r.screen;
    // The game ran in the DOOM folder with the add-on.
    const std::string log = read_host_file(t / "engine.log");
    EXPECT_EQ(log.rfind("cwd=" + t / "home/DOOM" + "\n", 0), 0u) << log;
    EXPECT_NE(log.find("\narg=-file\narg=" + t / "home/DOOM/ADDONS/alpha.wad" + "\n"), std::string::npos) << log;
}

TEST_F(PackagedDesktopEntry, AnErrorOfTheMenuStaysOnScreenAndMOpensItAgain) {
    set_up_home();  // no add-on in ADDONS: the menu ends with an error
    const TerminalRun r = run_in_terminal(command, t / "home", env, {kReopenPrompt, kClosePrompt}, "m");
    EXPECT_EQ(r.exit_code, 1) << r.screen;
    const std::size_t first = r.screen.find("Wad Files not found");
    ASSERT_NE(first, std::string::npos) << r.screen;
    EXPECT_NE(r.screen.find("Wad Files not found", first + 1), std::string::npos) << "opened again\n" << r.screen;
    EXPECT_EQ(r.keys, 2) << r.screen;
    EXPECT_EQ(r.screen.find(kClosePrompt), std::string::npos) << r.screen;
}

TEST_F(PackagedDesktopEntry, WithoutADoomFolderItSaysToRunTarnwickSetup) {
    t.make_dir("home/Documents");
    const TerminalRun r = run_in_terminal(command, t / "home", env, {kClosePrompt});
    EXPECT_EQ(r.exit_code, 1) << r.screen;
    EXPECT_NE(r.screen.find("Make one with the command\r\n    tarnwick-setup\r\n"), std::string::npos) << r.screen;
    // An engine on PATH and an IWAD in DOOMWADDIR: nothing to install.
    EXPECT_EQ(r.screen.find("apt install"), std::string::npos) << r.screen;
    EXPECT_EQ(r.keys, 1) << r.screen;
    EXPECT_FALSE(fs::exists(t / "engine.log"));
    EXPECT_FALSE(fs::exists(t / "home/DOOM"));
}

TEST_F(PackagedDesktopEntry, AFoldersOwnEntryOpensItThereAndKeepsAnErrorOnScreen) {
    set_up_home({"--desktop", "games/doom"});
    const std::string entry = read_host_file(t / "home/.local/share/applications/tarnwick-games-doom.desktop");
    const auto exec = entry_value(entry, "Exec");
    const auto path = entry_value(entry, "Path");
    ASSERT_TRUE(exec.has_value() && path.has_value()) << entry;
    EXPECT_EQ(*path, t / "home/games/doom");
    const auto argv = exec_argv(*exec);
    ASSERT_TRUE(argv.has_value()) << *exec;
    EXPECT_EQ(*argv, (std::vector<std::string>{kRoot + "/usr/libexec/tarnwick/start-menu", "--here"}));

    // Started as a desktop starts it, in its Path: no add-on yet, so the
    // menu's error stays until a key.
    const TerminalRun failed = run_in_terminal(*argv, *path, env, {kReopenPrompt});
    EXPECT_EQ(failed.exit_code, 1) << failed.screen;
    EXPECT_NE(failed.screen.find("Wad Files not found"), std::string::npos) << failed.screen;
    EXPECT_EQ(failed.keys, 1) << failed.screen;

    // With an add-on the game runs in that folder, and nothing waits after the menu's notice.
    t.write("home/games/doom/ADDONS/alpha.wad", "PWAD");
    const TerminalRun played = run_in_terminal(*argv, *path, env, {kClosePrompt, "Press any KEY to continue..."});
    EXPECT_EQ(played.exit_code, 0) << played.screen;
    EXPECT_EQ(played.screen.find(kClosePrompt), std::string::npos) << played.screen;
    EXPECT_EQ(read_host_file(t / "engine.log").rfind("cwd=" + t / "home/games/doom" + "\n", 0), 0u);
}
