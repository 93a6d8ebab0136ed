/*
 * Ties a uniquely named folder to the life of an object and offers helpers to fill it and read
 * files back. Missing parent folders are created on the way, so tests can name nested paths
 * directly.
 */
#include "tempdir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

TempDir::TempDir() {
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer.
    std::string templ = (fs::temp_directory_path() / "tarnwick-XXXXXX").string();
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    // Resolving symbolic links makes the path match what getcwd reports inside the folder.
    path_ = fs::canonical(templ).string();
}

TempDir::~TempDir() {
    std::error_code ec;
    // Folders made read-only by a test must become writable to be removed.
    for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // Access is granted before the iterator advances, because advancing is what opens the
        // folder.
        if (it->is_directory(ec)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(path_, ec);
}

std::string TempDir::operator/(const std::string& rel) const { return path_ + "/" + rel; }

std::string TempDir::make_dir(const std::string& rel) const {
    fs::create_directories(*this / rel);
    return *this / rel;
}

std::string TempDir::write(const std::string& rel, const std::string& content) const {
    std::string full = *this / rel;
    fs::create_directories(fs::path(full).parent_path());
    std::ofstream(full, std::ios::binary) << content;
    return full;
}

std::string read_host_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::vector<std::string> crlf_lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t end = text.find("\r\n", pos);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(pos, end - pos));
        // Without a final line end this passes the end of the text, which stops the loop. An empty
        // line in the middle is kept.
        pos = end + 2;
    }
    return lines;
}
