// Stand-in for DOOM.EXE in tests. Appends "cwd=<folder>", one "arg=<value>"
// line per argument and "end" to the file named by FAKE_DOOM_LOG; then kills
// itself with FAKE_DOOM_SIGNAL when set, else exits with FAKE_DOOM_EXIT (0).
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (const char* log = std::getenv("FAKE_DOOM_LOG")) {
        if (std::FILE* f = std::fopen(log, "a")) {
            char* cwd = getcwd(nullptr, 0);
            std::fprintf(f, "cwd=%s\n", cwd ? cwd : "");
            std::free(cwd);
            for (int i = 1; i < argc; ++i) std::fprintf(f, "arg=%s\n", argv[i]);
            std::fprintf(f, "end\n");
            std::fclose(f);
        }
    }
    if (const char* sig = std::getenv("FAKE_DOOM_SIGNAL")) {
        std::signal(std::atoi(sig), SIG_DFL);
        std::raise(std::atoi(sig));
    }
    const char* code = std::getenv("FAKE_DOOM_EXIT");
    return code ? std::atoi(code) : 0;
}
