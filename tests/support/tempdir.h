// A temporary folder for one test, removed with everything in it at the end.
#pragma once

#include <string>
#include <vector>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // path() + "/" + rel
    std::string operator/(const std::string& rel) const;
    // Creates the folder rel (and its parents) and returns its host path.
    std::string make_dir(const std::string& rel) const;
    // Writes content into rel (parents created) and returns its host path.
    std::string write(const std::string& rel, const std::string& content) const;

private:
    std::string path_;
};

// The whole content of a host file ("" when it cannot be read).
std::string read_host_file(const std::string& path);

// The lines of a DOS text (CR LF line ends), without their ends; a last line
// end starts no empty line.
std::vector<std::string> crlf_lines(const std::string& text);
