/*
 * Gives fuzz targets a scratch folder, a standard output kept in memory, a drive C: on a folder
 * and a cursor over the input bytes. The folder and the printed text are statics of the process,
 * so they carry over from run to run; printed text stays until take_stdout empties it. A failed
 * property ends the process by abort, as does a folder, stream or file that cannot be set up.
 */
#include "fuzz_support.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "dos_drives.h"

namespace fuzz {

namespace {

int remove_entry(const char* path, const struct stat*, int, struct FTW*) {
    std::remove(path);
    return 0;
}

void remove_scratch() {
    // Contents come before their folder, because remove deletes a folder only once it is empty.
    // FTW_PHYS removes a symbolic link itself and does not walk into its target.
    nftw(scratch_folder().c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

}  // namespace

const std::string& scratch_folder() {
    static const std::string folder = [] {
        struct stat st;
        std::string base = ::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm" : "/tmp";
        std::string templ = base + "/tarnwick-fuzz-XXXXXX";
        if (!mkdtemp(templ.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        return templ;
    }();
    // Registered after `folder` is built: exit work runs in reverse order, so the string is still
    // alive when remove_scratch reads it.
    static const bool registered = (std::atexit(remove_scratch), true);
    (void)registered;
    return folder;
}

// Printed text collects here; no system call per run.
namespace {
std::string& printed() {
    static std::string text;
    return text;
}
}  // namespace

void capture_stdout() {
    // Text still buffered goes to the old stream before stdout is replaced.
    std::fflush(stdout);
    cookie_io_functions_t io{};
    io.write = [](void*, const char* buf, std::size_t size) -> ssize_t {
        printed().append(buf, size);
        return static_cast<ssize_t>(size);
    };
    std::FILE* f = fopencookie(nullptr, "w", io);
    if (f == nullptr) {
        std::perror("capture_stdout");
        std::abort();
    }
    stdout = f;
}

std::string take_stdout() {
    std::fflush(stdout);
    std::string out;
    out.swap(printed());
    return out;
}

void drive_c_at(const std::string& folder) {
    for (char d = 'A'; d <= 'Z'; ++d) setenv((std::string("TARNWICK_DRIVE_") + d).c_str(), "", 1);
    setenv("TARNWICK_DRIVE_C", folder.c_str(), 1);
    if (::chdir(folder.c_str()) != 0) std::abort();
    dos::reset_drives();
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) {
        std::perror(path.c_str());
        std::abort();
    }
}

std::uint64_t Input::number(int bytes) {
    std::uint64_t n = 0;
    // The first byte is the highest: 0x12 0x34 gives 0x1234, and a lone 0x12 at the end of the
    // input, read as two bytes, gives 0x1200.
    for (int i = 0; i < bytes; ++i) n = (n << 8) | byte();
    return n;
}

std::string Input::text(std::size_t max_length) {
    std::size_t length = byte() % (max_length + 1);
    std::string t;
    while (t.size() < length && !empty()) t += static_cast<char>(byte());
    return t;
}

std::string Input::rest() {
    std::string t(reinterpret_cast<const char*>(data_) + pos_, size_ - pos_);
    pos_ = size_;
    return t;
}

void check(bool ok, const std::string& what) {
    if (ok) return;
    std::fprintf(stderr, "property failed: %s\n", what.c_str());
    std::abort();
}

}  // namespace fuzz
