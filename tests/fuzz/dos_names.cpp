// Host names of one folder (one a line) through the DOS naming: every name
// gets a distinct valid 8.3 name, the same as by trying every number, whatever
// the listing order, and a listing holds them in DOS name order and finds
// each entry by it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "dos_path.h"
#include "host_fs.h"
#include "reference_dos_names.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> names;
    std::set<std::string> seen;
    std::string text(reinterpret_cast<const char*>(data), size);
    for (std::size_t pos = 0; pos <= text.size() && names.size() < 300;) {
        std::size_t end = std::min(text.find('\n', pos), text.size());
        std::string name = text.substr(pos, end - pos);
        pos = end + 1;
        // What a folder can hold: no slash, no NUL, not "." or "..", unique.
        if (name.empty() || name.size() > 255 || name == "." || name == "..") continue;
        if (name.find_first_of(std::string("/\0", 2)) != std::string::npos) continue;
        if (seen.insert(name).second) names.push_back(name);
    }

    std::vector<std::string> dos = dos::dos_names(names);
    check(dos.size() == names.size());
    check(dos == reference_dos_names(names));
    std::set<std::string> distinct(dos.begin(), dos.end());
    check(distinct.size() == dos.size());
    for (const std::string& d : dos) check(dos::is_valid_83(d) && d == dos::to_upper(d));

    std::vector<std::string> reversed(names.rbegin(), names.rend());
    std::vector<std::string> dos_reversed = dos::dos_names(reversed);
    check(std::equal(dos.begin(), dos.end(), dos_reversed.rbegin()));

    host_fs::Listing::Entries entries;
    for (const std::string& name : names) entries.add(name, name.size() % 2 == 0);
    host_fs::Listing listing(std::move(entries));
    // The listing holds every name once with its DOS name, in DOS name order.
    check(listing.names().size() == names.size());
    std::map<std::string, std::string> dos_of;
    for (std::size_t i = 0; i < names.size(); ++i) dos_of[names[i]] = dos[i];
    for (std::size_t k = 0; k < listing.names().size(); ++k) {
        const host_fs::Name& n = listing.names()[k];
        check(k == 0 || listing.names()[k - 1].dos_name < n.dos_name);
        const auto it = dos_of.find(std::string(n.host_name));
        check(it != dos_of.end() && it->second == n.dos_name);
        check(n.is_dir == (n.host_name.size() % 2 == 0) && n.hidden == (n.host_name[0] == '.'));
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        const host_fs::Name* by_dos = listing.find(dos::to_upper(dos[i]));
        check(by_dos && by_dos->host_name == names[i]);
        check(listing.find_host(names[i]) && listing.find_host(names[i])->host_name == names[i]);
        const host_fs::Name* by_host = listing.find(names[i]);
        check(by_host && (by_host->dos_name == dos::to_upper(names[i]) ||
                          dos::to_upper(by_host->host_name) == dos::to_upper(names[i])));
    }
    return 0;
}
