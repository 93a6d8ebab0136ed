// Stand-in for DOOM.EXE in tests. Appends "cwd=<folder>", one "arg=<value>"
// line per argument and "end" to the file named by FAKE_DOOM_LOG. With
// FAKE_DOOM_SLEEP it logs "pid=<its process id>" before "end" and then sleeps
// that many seconds; a SIGTERM or SIGHUP meanwhile appends "signal=<number>"
// and ends it by that signal. Then it kills itself with FAKE_DOOM_SIGNAL when
// set, else exits with FAKE_DOOM_EXIT (0).
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const char* g_log = nullptr;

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
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

}  // namespace

int main(int argc, char** argv) {
    g_log = std::getenv("FAKE_DOOM_LOG");
    const char* seconds = std::getenv("FAKE_DOOM_SLEEP");
    // Caught before the log says the game runs.
    if (seconds != nullptr) {
        std::signal(SIGTERM, on_stop);
        std::signal(SIGHUP, on_stop);
    }
    if (const char* log = g_log) {
        if (std::FILE* f = std::fopen(log, "a")) {
            char* cwd = getcwd(nullptr, 0);
            std::fprintf(f, "cwd=%s\n", cwd ? cwd : "");
            std::free(cwd);
            for (int i = 1; i < argc; ++i) std::fprintf(f, "arg=%s\n", argv[i]);
            if (seconds != nullptr) std::fprintf(f, "pid=%ld\n", static_cast<long>(getpid()));
            std::fprintf(f, "end\n");
            std::fclose(f);
        }
    }
    if (seconds != nullptr) {
        for (int left = std::atoi(seconds); left > 0;) left = static_cast<int>(sleep(static_cast<unsigned>(left)));
    }
    if (const char* sig = std::getenv("FAKE_DOOM_SIGNAL")) {
        std::signal(std::atoi(sig), SIG_DFL);
        std::raise(std::atoi(sig));
    }
    const char* code = std::getenv("FAKE_DOOM_EXIT");
    return code ? std::atoi(code) : 0;
}
