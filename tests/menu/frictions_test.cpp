// What a new user meets first: the keys in --help, the way to the DOOM
// folder when started outside it, and a menu that cannot be shown saying
// that it waits for a key, without the window system's own lines.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "program_run.h"
#include "tempdir.h"

namespace fs = std::filesystem;

namespace {

const std::string kMenu = TARNWICK_BINARY_DIR "/tarnwick";

TEST(Frictions, HelpNamesTheMenusKeys) {
    TempDir t;
    const ProgramRun r = run_program({kMenu, "--help"}, t.path());
    ASSERT_EQ(r.exit_code, 0);
    for (const char* line : {"\n  E, L, S ", "\n  G ", "\n  Up, Down ", "\n  Page Up/Down ", "Home, End",
                             "\n  ? ", "\n  Enter ", "\n  Esc ", "right button"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

TEST(Frictions, OutsideADoomFolderTheHintNamesTheCommandThatWorks) {
    TempDir t;
    t.write("home/DOOM/tarnwick.ini", "DoomDir=C:\\DOOM\nAddOns=C:\\DOOM\\ADDONS\n");  // made by hand, lower case
    t.write("home/DOOM/ADDONS/A.WAD", "PWAD");
    t.make_dir("home/elsewhere");
    t.make_dir("bin");
    fs::create_symlink(kMenu, t / "bin/tarnwick");
    const ProgramEnv env{{"HOME", t / "home"},           {"TARNWICK_VIDEO", "headless"},
                         {"TARNWICK_DRIVE_C", std::nullopt}, {"PATH", t / "bin" + ":/usr/bin:/bin"}};
    ProgramRun r = run_program({kMenu}, t / "home/elsewhere", env, 60);
    EXPECT_NE(r.err.find("no TARNWICK.INI in " + t / "home/elsewhere" +
                         "; the DOOM folder in your home folder has one: start the menu there with  cd ~/DOOM && "
                         "tarnwick\n"),
              std::string::npos)
        << r.err;
    // Not on PATH: the command names this program by its path.
    ProgramEnv no_path = env;
    no_path["PATH"] = "/usr/bin:/bin";
    r = run_program({kMenu}, t / "home/elsewhere", no_path, 60);
    EXPECT_NE(r.err.find("cd ~/DOOM && '" + kMenu + "'\n"), std::string::npos) << r.err;
    // Without a DOOM folder there is no command to give.
    fs::remove(t / "home/DOOM/tarnwick.ini");
    r = run_program({kMenu}, t / "home/elsewhere", env, 60);
    EXPECT_NE(r.err.find("no TARNWICK.INI in " + t / "home/elsewhere" +
                         ": start the menu in a DOOM folder (tarnwick-setup makes one, ~/DOOM)\n"),
              std::string::npos)
        << r.err;
}

// Runs the menu in a terminal of its own with no display at all; a key is
// typed once it has said something and gone quiet.
TEST(Frictions, WithNoDisplayTheMenuSaysItWaitsForAKeyAndNothingOfTheWindowSystems) {
    TempDir t;
    t.write("TARNWICK.INI", "DoomDir=C:\\DOOM\nAddOns=C:\\\n");
    t.write("A.WAD", "PWAD");
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        clearenv();
        setenv("HOME", (t / "home").c_str(), 1);
        setenv("TARNWICK_DRIVE_C", t.path().c_str(), 1);
        setenv("PATH", "/usr/bin:/bin", 1);
        setenv("TERM", "xterm", 1);
        if (chdir(t.path().c_str()) != 0) _exit(126);
        execl(kMenu.c_str(), "tarnwick", static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string screen;
    bool typed = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int status = 0;
    for (;;) {
        pollfd p{master, POLLIN, 0};
        const int ready = poll(&p, 1, 500);
        if (ready > 0 && (p.revents & POLLIN)) {
            char buf[1024];
            const ssize_t n = read(master, buf, sizeof buf);
            if (n > 0) {
                screen.append(buf, static_cast<std::size_t>(n));
                continue;
            }
        }
        if (ready != 0 || waitpid(pid, &status, WNOHANG) == pid) break;
        if (!typed && !screen.empty()) typed = write(master, "x", 1) == 1;
        if (std::chrono::steady_clock::now() > deadline) kill(pid, SIGKILL);
    }
    waitpid(pid, &status, 0);
    close(master);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << screen;
    EXPECT_NE(screen.find("Error in graphics! ( no display available"), std::string::npos) << screen;
    EXPECT_NE(screen.find("The Tarnwick!: the menu cannot be shown here; press a key to end"), std::string::npos)
        << screen;
    EXPECT_EQ(screen.find("XDG_RUNTIME_DIR"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("error:"), std::string::npos) << screen;
}

}  // namespace
