// Helpers shared by the fuzz targets: a scratch folder, captured standard
// output, the DOS drive C: on a folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

// A fresh folder of this process (in memory when /dev/shm is there), removed
// with everything in it when the process exits.
const std::string& scratch_folder();

// From now on standard output goes to a memory file.
void capture_stdout();
// What was printed since the last call (standard output flushed first).
std::string take_stdout();

// Maps drive C: (and no other) to `folder`, enters it and re-reads the drive map.
void drive_c_at(const std::string& folder);

// Writes exactly `bytes` to the host file.
void write_file(const std::string& path, const std::string& bytes);

// Reads a fuzz input from its start: bytes, numbers and length-prefixed
// texts, giving zeros and empty texts once the input is used up.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    std::uint64_t number(int bytes);
    std::string text(std::size_t max_length);  // one length byte, then the text
    std::string rest();
    bool empty() const { return pos_ >= size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// Fails the run (abort, so libFuzzer keeps the input) when `ok` is false.
void check(bool ok, const std::string& what);

}  // namespace fuzz
