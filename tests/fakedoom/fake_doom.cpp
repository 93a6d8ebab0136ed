// Stand-in for DOOM.EXE in tests. Appends "cwd=<folder>", one "arg=<value>"
// line per argument and "end" to the file named by FAKE_DOOM_LOG. With
// FAKE_DOOM_SLEEP it logs "pid=<its process id>" before "end" and then sleeps
// that many seconds; a SIGTERM, SIGHUP, SIGUSR1 or SIGALRM meanwhile appends
// "signal=<number>" and ends it by that signal (or, with FAKE_DOOM_STOP_EXIT,
// with that exit code, as a game that quits cleanly when asked to stop). It writes "<its pid> <its parent's pid>" to the
// file named by FAKE_DOOM_PID_FILE and prints FAKE_DOOM_PRINT bytes on
// standard output before the sleep. Then it kills itself with
// FAKE_DOOM_SIGNAL when set, else exits with FAKE_DOOM_EXIT (0).
// With FAKE_DOOM_STOP_PARENT=<signal> it sends that signal to its parent once
// the log is written, before the sleep. A SIGTERM or SIGHUP blocked when it
// starts (so no stop request could reach it) is logged as "blocked=<number>",
// and then it skips the sleep and exits with 125, so a test fails at once
// instead of waiting.
// With FAKE_DOOM_DONE=FILE it makes FILE once its sleep is over: a game that
// ran to its end, not one stopped on the way.
// With FAKE_DOOM_SAVE=FILE:DESCRIPTION it saves a game as an engine does,
// into FILE in the folder it runs in (doomsav1.dsg, say): the description in
// the first 24 bytes (NUL-padded), then its arguments, so that a save made
// with other arguments differs. With FAKE_DOOM_SAVE_WITH=TEXT too, only a game
// one of whose arguments holds TEXT saves.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const char* g_log = nullptr;
int g_stop_exit = -1;

void on_stop(int sig) {
    if (g_log != nullptr) {
        const int fd = open(g_log, O_WRONLY | O_APPEND);
        char line[] = "signal=00\n";
        line[7] = static_cast<char>('0' + sig / 10);
        line[8] = static_cast<char>('0' + sig % 10);
        if (fd >= 0) {
            (void)!write(fd, line, sizeof line - 1);
            close(fd);
        }
    }
    if (g_stop_exit >= 0) _exit(g_stop_exit);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

}  // namespace

int main(int argc, char** argv) {
    g_log = std::getenv("FAKE_DOOM_LOG");
    if (const char* code = std::getenv("FAKE_DOOM_STOP_EXIT")) g_stop_exit = std::atoi(code);
    const char* seconds = std::getenv("FAKE_DOOM_SLEEP");
    sigset_t mask;
    sigemptyset(&mask);
    sigprocmask(SIG_BLOCK, nullptr, &mask);
    bool stop_blocked = false;
    for (int sig : {SIGHUP, SIGTERM}) stop_blocked |= sigismember(&mask, sig) == 1;
    // Caught before the log says the game runs.
    if (seconds != nullptr) {
        std::signal(SIGTERM, on_stop);
        std::signal(SIGHUP, on_stop);
        std::signal(SIGUSR1, on_stop);
        std::signal(SIGALRM, on_stop);
    }
    if (const char* log = g_log) {
        if (std::FILE* f = std::fopen(log, "a")) {
            char* cwd = getcwd(nullptr, 0);
            std::fprintf(f, "cwd=%s\n", cwd ? cwd : "");
            std::free(cwd);
            for (int i = 1; i < argc; ++i) std::fprintf(f, "arg=%s\n", argv[i]);
            for (int sig : {SIGHUP, SIGTERM})
                if (sigismember(&mask, sig) == 1) std::fprintf(f, "blocked=%02d\n", sig);
            if (seconds != nullptr) std::fprintf(f, "pid=%ld\n", static_cast<long>(getpid()));
            std::fprintf(f, "end\n");
            std::fclose(f);
        }
    }
    if (const char* pid_file = std::getenv("FAKE_DOOM_PID_FILE")) {
        if (std::FILE* f = std::fopen(pid_file, "w")) {
            std::fprintf(f, "%ld %ld\n", static_cast<long>(getpid()), static_cast<long>(getppid()));
            std::fclose(f);
        }
    }
    if (const char* print = std::getenv("FAKE_DOOM_PRINT")) {
        std::string line(79, 'x');
        line += '\n';
        for (long left = std::atol(print); left > 0; left -= static_cast<long>(line.size())) {
            std::fwrite(line.data(), 1, left < 80 ? static_cast<std::size_t>(left) : line.size(), stdout);
        }
        std::fflush(stdout);
    }
    bool saves = true;
    if (const char* with = std::getenv("FAKE_DOOM_SAVE_WITH")) {
        saves = false;
        for (int i = 1; i < argc; ++i) saves |= std::string(argv[i]).find(with) != std::string::npos;
    }
    if (const char* save = std::getenv("FAKE_DOOM_SAVE"); save != nullptr && saves) {
        const std::string path_and_text = save;
        const std::size_t colon = path_and_text.find(':');
        std::string bytes = path_and_text.substr(colon == std::string::npos ? path_and_text.size() : colon + 1);
        bytes.resize(24, '\0');
        for (int i = 1; i < argc; ++i) bytes += std::string(argv[i]) + '\n';
        if (std::FILE* f = std::fopen(path_and_text.substr(0, colon).c_str(), "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
    }
    if (stop_blocked) return 125;
    if (const char* stop = std::getenv("FAKE_DOOM_STOP_PARENT")) kill(getppid(), std::atoi(stop));
    if (seconds != nullptr) {
        for (int left = std::atoi(seconds); left > 0;) left = static_cast<int>(sleep(static_cast<unsigned>(left)));
    }
    if (const char* done = std::getenv("FAKE_DOOM_DONE")) {
        if (std::FILE* f = std::fopen(done, "w")) std::fclose(f);
    }
    if (const char* sig = std::getenv("FAKE_DOOM_SIGNAL")) {
        std::signal(std::atoi(sig), SIG_DFL);
        std::raise(std::atoi(sig));
    }
    const char* code = std::getenv("FAKE_DOOM_EXIT");
    return code ? std::atoi(code) : 0;
}
