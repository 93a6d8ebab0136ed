/*
 * Runs programs in forked children and gathers their results. Output goes to temporary files
 * instead of pipes, so a child can print any amount without blocking while the parent waits; the
 * parent reads them once the child has been reaped. Exit codes 125 and 126 mark a set-up or exec
 * that failed in the child.
 */
#include "program_run.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

std::string read_all(std::FILE* f) {
    std::string text;
    // The child's writes moved the file offset it shares with us, so reading must go back to the
    // start.
    std::rewind(f);
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    return text;
}

}  // namespace

ProgramRun run_program(const std::vector<std::string>& argv, const std::string& cwd, const ProgramEnv& env,
                       unsigned timeout_seconds, const std::function<void(int pid)>& while_running) {
    ProgramRun r;
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    // Nothing buffered here may be written twice, by us and by the child.
    std::fflush(nullptr);
    // Without both files, a program name or a successful fork, pid is -1 and r keeps its exit_code
    // of -1.
    pid_t pid = out && err && !argv.empty() ? fork() : -1;
    if (pid == 0) {
        for (const auto& [k, v] : env) {
            if (v) {
                setenv(k.c_str(), v->c_str(), 1);
            } else {
                unsetenv(k.c_str());
            }
        }
        int in = open("/dev/null", O_RDONLY);
        // The folder changes before execv, so a relative argv[0] is looked up from cwd.
        if (in < 0 || chdir(cwd.c_str()) != 0) _exit(125);
        dup2(in, 0);
        dup2(fileno(out), 1);
        dup2(fileno(err), 2);
        // The pending alarm survives execv; SIGALRM is 14, so a timed-out run normally reports 128
        // + 14 = 142.
        if (timeout_seconds > 0) alarm(timeout_seconds);  // a hanging run dies instead of holding up the tests
        execv(args[0], args.data());
        _exit(126);
    }
    if (pid > 0) {
        if (while_running) while_running(pid);
        int status = 0;
        struct rusage usage {};
        pid_t got;
        while ((got = wait4(pid, &status, 0, &usage)) < 0 && errno == EINTR) {
        }
        if (got == pid) {
            r.cpu_seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                            static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
            r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            r.out = read_all(out);
            r.err = read_all(err);
        }
    }
    if (out) std::fclose(out);
    if (err) std::fclose(err);
    return r;
}

bool on_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        if (!dir.empty() && ::access((dir + "/" + name).c_str(), X_OK) == 0) return true;
    }
    return false;
}

pid_t fork_as_user(unsigned id, const std::function<void()>& what) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Groups go first: once the user id is given up, the process may no longer change them.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(id, id, id) != 0 || ::setresuid(id, id, id) != 0) ::_exit(125);
        what();
        ::_exit(0);
    }
    return pid;
}
