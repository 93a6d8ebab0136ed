// Host names of one folder through the DOS naming: every name gets a distinct
// valid 8.3 name, the same as by trying every number, whatever the listing
// order, and a listing holds them in DOS name order and leads from each DOS
// name to its own host file.
//
// The input is a list of steps that build the folder, so that the names that
// make the naming work hard meet often: real 8.3 names holding a '~', the
// case twins of names already there, long names on the prefix of a real '~'
// name, and any name at all.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "dos_path.h"
#include "fuzz_support.h"
#include "host_fs.h"
#include "reference_dos_names.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

// Bases that cut to the same alias prefixes, and extensions aliases keep or cut.
const char* const kStems[] = {"abcdefghij", "abcdef", "ABCDEFGH", "aaaaaaaa", "a", "ab cd", "long name", "doom2"};
const char* const kExts[] = {".wad", ".WAD", "", ".wa", ".wadx", ".deh"};

std::string pick(fuzz::Input& in, const char* const* table, std::size_t n) { return table[in.byte() % n]; }

// Flips the case of the letters of `name` chosen by the bits of `mask`.
std::string case_twin(std::string name, std::uint8_t mask) {
    for (std::size_t k = 0; k < name.size(); ++k) {
        char& c = name[k];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (letter && ((mask >> (k % 8)) & 1)) c = static_cast<char>(c ^ 0x20);
    }
    return name;
}

// The folder the steps of the input build: unique names a folder can hold.
std::vector<std::string> folder_of(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    std::vector<std::string> names;
    std::set<std::string> seen;
    while (!in.empty() && names.size() < 300) {
        std::string name;
        switch (in.byte() % 5) {
        case 0:  // any name
            name = in.text(255);
            break;
        case 1:  // a case twin of a name already there
            if (!names.empty()) name = case_twin(names[in.byte() % names.size()], in.byte());
            break;
        case 2: {  // a real 8.3 name holding a '~', as an alias of a stem would be
            std::string stem;
            for (char c : std::string(pick(in, kStems, std::size(kStems))))
                if (c != ' ') stem += dos::upper(c);
            const std::string number = std::to_string(1 + in.byte() % 12);
            name = stem.substr(0, 7 - number.size()) + "~" + number + dos::to_upper(pick(in, kExts, 3));
            if (in.byte() & 1) name = case_twin(name, 0xFF);
            break;
        }
        case 3:  // a long name whose alias takes a stem's prefix
            name = pick(in, kStems, std::size(kStems)) + std::to_string(in.byte() % 16) +
                   pick(in, kExts, std::size(kExts));
            break;
        default:  // a name of up to 8 characters in some case
            name = case_twin(pick(in, kStems, std::size(kStems)).substr(0, 1 + in.byte() % 8), in.byte()) +
                   pick(in, kExts, 3);
            break;
        }
        // What a folder can hold: no slash, no NUL, not "." or "..", unique.
        if (name.empty() || name.size() > 255 || name == "." || name == "..") continue;
        if (name.find_first_of(std::string("/\0", 2)) != std::string::npos) continue;
        if (seen.insert(name).second) names.push_back(name);
    }
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> names = folder_of(data, size);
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
