/*
 * Three guard classes each save a piece of process-wide state when built, change it, and put it
 * back when destroyed, so guards on the same state must end in the reverse order of their
 * creation. Drive letters travel through 26 environment variables, and the drive map is re-read
 * after they change. The capture functions redirect file descriptors to temporary files and read
 * these back once fn is done.
 */
#include "dos_env.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "dos_drives.h"

namespace {

std::string drive_var(int d) { return std::string("TARNWICK_DRIVE_") + static_cast<char>('A' + d); }

// Writing leaves the file offset at the end of the text, also when a forked child did it, because
// both processes share that offset; hence the rewind.
std::string read_all(std::FILE* f) {
    std::string out;
    std::rewind(f);
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    return out;
}

}  // namespace

DosDrives::DosDrives(const std::map<char, std::string>& drives, const std::string& host_cwd) {
    for (int d = 0; d < 26; ++d) {
        std::string var = drive_var(d);
        // An unset variable leaves the slot without a value, so the destructor can tell it from
        // one that was set but empty.
        if (const char* v = std::getenv(var.c_str())) saved_[d] = v;
        auto it = drives.find(static_cast<char>('A' + d));
        // Unlisted letters get an empty value instead of being unset, which keeps the defaults for
        // C: and Z: from applying.
        setenv(var.c_str(), it == drives.end() ? "" : it->second.c_str(), 1);
    }
    char* cwd = getcwd(nullptr, 0);
    saved_cwd_ = cwd ? cwd : "/";
    std::free(cwd);
    if (::chdir(host_cwd.c_str()) != 0) throw std::runtime_error("cannot enter " + host_cwd);
    dos::reset_drives();
}

DosDrives::~DosDrives() {
    for (int d = 0; d < 26; ++d) {
        std::string var = drive_var(d);
        if (saved_[d]) {
            setenv(var.c_str(), saved_[d]->c_str(), 1);
        } else {
            unsetenv(var.c_str());
        }
    }
    // A destructor must not throw, so a failed return is only reported.
    if (::chdir(saved_cwd_.c_str()) != 0) std::perror("chdir");
    dos::reset_drives();
}

ScopedEnv::ScopedEnv(const std::string& name, const char* value) : name_(name) {
    if (const char* v = std::getenv(name.c_str())) saved_ = v;
    if (value) {
        setenv(name.c_str(), value, 1);
    } else {
        unsetenv(name.c_str());
    }
}

ScopedEnv::~ScopedEnv() {
    if (saved_) {
        setenv(name_.c_str(), saved_->c_str(), 1);
    } else {
        unsetenv(name_.c_str());
    }
}

StdinFrom::StdinFrom(const std::string& text) {
    std::FILE* f = std::tmpfile();
    if (!f) throw std::runtime_error("tmpfile failed");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fflush(f);
    std::rewind(f);
    saved_ = dup(STDIN_FILENO);
    dup2(fileno(f), STDIN_FILENO);
    lseek(STDIN_FILENO, 0, SEEK_SET);
    // This closes only the stream's own descriptor; descriptor 0 still holds the temporary file
    // open.
    std::fclose(f);
}

StdinFrom::~StdinFrom() {
    dup2(saved_, STDIN_FILENO);
    close(saved_);
}

std::string capture_stdout(const std::function<void()>& fn) {
    // Text buffered earlier must reach the real output now, or it would end up in the capture.
    std::fflush(stdout);
    std::FILE* f = std::tmpfile();
    if (!f) throw std::runtime_error("tmpfile failed");
    int saved = dup(STDOUT_FILENO);
    dup2(fileno(f), STDOUT_FILENO);
    fn();
    // Flush while descriptor 1 still points to the file; otherwise the tail of the output would
    // escape the capture.
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::string out = read_all(f);
    std::fclose(f);
    return out;
}

ChildResult run_in_child(const std::function<void()>& fn) {
    // The child inherits copies of unwritten buffers and would write them again into the captured
    // files.
    std::fflush(nullptr);
    std::FILE* f = std::tmpfile();
    std::FILE* e = std::tmpfile();
    if (!f || !e) throw std::runtime_error("tmpfile failed");
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(fileno(f), STDOUT_FILENO);
        dup2(fileno(e), STDERR_FILENO);
        StdinFrom no_input("");
        fn();
        std::fflush(nullptr);
        // _exit skips the exit handlers and static destructors inherited from the test program; it
        // does not flush streams either, hence the flush before it.
        _exit(0);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ChildResult result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_all(f), read_all(e)};
    std::fclose(f);
    std::fclose(e);
    return result;
}
