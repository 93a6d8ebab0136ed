// Helpers for tests of the DOS layer and of code built on it: a drive map of
// test folders, captured standard output, runs in a child process.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

// Maps exactly the given drives (letter -> host folder; every other drive,
// the defaults C: and Z: included, unmapped), enters the host folder
// `host_cwd` and re-reads the drive map. The destructor puts the
// environment and the host working folder back and re-reads the map.
class DosDrives {
public:
    DosDrives(const std::map<char, std::string>& drives, const std::string& host_cwd);
    ~DosDrives();
    DosDrives(const DosDrives&) = delete;
    DosDrives& operator=(const DosDrives&) = delete;

private:
    std::optional<std::string> saved_[26];
    std::string saved_cwd_;
};

// Sets an environment variable while it lives (unset when value is null).
class ScopedEnv {
public:
    ScopedEnv(const std::string& name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> saved_;
};

// Standard input reads `text` (then its end) while it lives.
class StdinFrom {
public:
    explicit StdinFrom(const std::string& text);
    ~StdinFrom();
    StdinFrom(const StdinFrom&) = delete;
    StdinFrom& operator=(const StdinFrom&) = delete;

private:
    int saved_;
};

// Runs fn with standard output going to a file and returns what it printed.
std::string capture_stdout(const std::function<void()>& fn);

struct ChildResult {
    int exit_code;    // -1 when the child did not exit normally
    std::string out;  // its standard output
    std::string err;  // its standard error
};

// Runs fn in a forked child with standard output and error captured and standard
// input at its end; the child exits with 0 when fn returns.
ChildResult run_in_child(const std::function<void()>& fn);
