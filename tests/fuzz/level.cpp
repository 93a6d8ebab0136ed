// Level detection on generated WAD files: small ones byte for byte, and huge
// sparse ones (up to a terabyte) of which only a head and a tail are written.
// A level of the menu named first in the file's last 200 bytes gives its
// marks; else the first map marker of a WAD directory that lies inside the
// file (of at most 2^20 lumps); else the marks are cleared. The label colours always show the marks.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "graphics.h"
#include "tarnwick.h"

namespace {

std::string wad_path() { return fuzz::scratch_folder() + "/LEVEL.WAD"; }

void write_at(int fd, const std::string& bytes, std::uint64_t at) {
    if (!bytes.empty() && pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(at)) !=
                              static_cast<ssize_t>(bytes.size())) {
        std::abort();
    }
}

void set_marks(int e, int l) {
    for (int i = 0; i < 3; ++i) SEBtn[i].SetAttrib(0, ATTR_TCOLOR);
    for (int i = 0; i < 9; ++i) SLBtn[i].SetAttrib(0, ATTR_TCOLOR);
    ERed = e;
    LRed = l;
    if (e == 0) return;
    SEBtn[e - 1].SetAttrib(12, ATTR_TCOLOR);
    SLBtn[l - 1].SetAttrib(12, ATTR_TCOLOR);
}

bool colours_show_marks() {
    for (int i = 0; i < 3; ++i)
        if (SEBtn[i].GetAttrib(ATTR_TCOLOR) != (ERed == i + 1 ? 12 : 0)) return false;
    for (int i = 0; i < 9; ++i)
        if (SLBtn[i].GetAttrib(ATTR_TCOLOR) != (ERed != 0 && LRed == i + 1 ? 12 : 0)) return false;
    return (ERed == 0) == (LRed == 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("TARNWICK_VIDEO", "headless", 1);
    fuzz::capture_stdout();
    fuzz::drive_c_at(fuzz::scratch_folder());
    static char name[] = "LEVEL.WAD";
    static char* files[] = {name, nullptr};
    Wad_Files = files;
    SetupScreen();
    if (Init_Graphics() != 0) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    const int start_e = in.byte() % 4;
    const int start_l = start_e == 0 ? 0 : in.byte() % 9 + 1;
    const bool sparse = in.byte() & 1;
    std::string head, tail;
    std::uint64_t file_size = 0;
    if (sparse) {
        file_size = in.number(5);  // below 2^40
        head = in.text(255);
        tail = in.rest();
        if (file_size < head.size() + tail.size()) file_size = head.size() + tail.size();
    } else {
        head = in.rest();
        file_size = head.size();
    }

    int fd = ::open(wad_path().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) std::abort();
    write_at(fd, head, 0);
    write_at(fd, tail, file_size - tail.size());
    if (ftruncate(fd, static_cast<off_t>(file_size)) != 0) std::abort();
    ::close(fd);

    // The file's last 200 bytes, from the parts written (zeros between).
    auto byte_at = [&](std::uint64_t at) -> char {
        if (at < head.size()) return head[at];
        if (at >= file_size - tail.size()) return tail[at - (file_size - tail.size())];
        return '\0';
    };
    int want_e = -1, want_l = -1;  // -1: no name in the block
    if (file_size >= 200) {
        for (std::uint64_t x = file_size - 200; x + 4 <= file_size; ++x) {
            if (byte_at(x) == 'E' && byte_at(x + 2) == 'M') {
                want_e = byte_at(x + 1) - '0';
                want_l = byte_at(x + 3) - '0';
                break;
            }
        }
    }
    const auto menu_level = [](int e, int l) { return e >= 1 && e <= 3 && l >= 1 && l <= 9; };
    if (!menu_level(want_e, want_l)) {
        want_e = want_l = 0;
        // The directory, from the header; entries in the unwritten middle of
        // a sparse file are zeros and name nothing.
        auto le32 = [&](std::uint64_t at) {
            std::uint32_t v = 0;
            for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(byte_at(at + i));
            return v;
        };
        const std::uint32_t count = file_size >= 12 ? le32(4) : 0;
        const std::uint32_t offset = file_size >= 12 ? le32(8) : 0;
        const bool wad = file_size >= 12 && (byte_at(0) == 'I' || byte_at(0) == 'P') && byte_at(1) == 'W' &&
                         byte_at(2) == 'A' && byte_at(3) == 'D';
        const bool inside = count <= (1u << 20) && offset <= 0x7FFFFFFFu && offset >= 12 &&
                            std::uint64_t{offset} + std::uint64_t{count} * 16 <= file_size;
        const std::uint64_t tail_start = file_size - tail.size();
        for (std::uint64_t i = 0; wad && inside && i < count; ++i) {
            const std::uint64_t at = offset + 16 * i;
            if (at >= head.size() && at + 16 <= tail_start) {
                // Over the entries that lie wholly in the zeros.
                i = (tail_start - offset) / 16;
                if (i >= count) break;
            }
            const std::uint64_t name = offset + 16 * i + 8;
            const int e = byte_at(name + 1) - '0', l = byte_at(name + 3) - '0';
            if (byte_at(name) == 'E' && byte_at(name + 2) == 'M' && byte_at(name + 4) == '\0' && menu_level(e, l)) {
                want_e = e;
                want_l = l;
                break;
            }
        }
    }

    set_marks(start_e, start_l);
    FindLevel("C:", "LEVEL.WAD");
    const std::string out = fuzz::take_stdout();

    fuzz::check(out.empty(), "nothing printed: " + out);
    fuzz::check(colours_show_marks(), "the label colours show the marks");
    fuzz::check(ERed == want_e && LRed == want_l,
                "marks E" + std::to_string(ERed) + "M" + std::to_string(LRed) + ", expected E" +
                    std::to_string(want_e) + "M" + std::to_string(want_l));
    return 0;
}
