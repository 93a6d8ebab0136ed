// The menu's record of which add-on each saved game was made with.
// Properties: a text the reader takes is exactly what the writer makes of
// what it read (so no two texts mean the same, and nothing is half-read);
// the file reader gives what the text reader gives; any records written are
// read back the same; a game's records name only save files there are, and a
// slot holds the add-on only when every save file for it was recorded with it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "save_record.h"
#include "save_record_file.h"

namespace {

using save_record::Record;
using save_record::SaveFile;

const char* const kNames[] = {"doomsav0.dsg", "DOOMSAV1.DSG", "DoomSav1.dsg", "prbmsav2.dsg",
                              "woofsav5.dsg", "dsdasav3.DSG", "doomsav4.dsg", "doomsav5.dsg"};

SaveFile save_from(fuzz::Input& in) {
    SaveFile f;
    f.name = kNames[in.byte() % 8];
    f.size = in.number(2);
    f.mtime_sec = static_cast<std::int64_t>(in.number(8));
    f.mtime_nsec = static_cast<std::int32_t>(in.number(4) % 1000000000);
    return f;
}

void text_properties(const std::string& text) {
    const auto parsed = save_record::parse(text);
    if (parsed) {
        fuzz::check(save_record::format(*parsed) == text, "a text read is the text written");
        for (const Record& r : *parsed) {
            fuzz::check(save_record::slot_of(r.save.name) >= 0, "a record names a save file");
            fuzz::check(r.addon.empty() || r.addon[0] == '/', "an add-on is a host path");
        }
    }
    const std::string& folder = fuzz::scratch_folder();
    fuzz::write_file(folder + "/" + save_record::kFileName, text);
    fuzz::check(save_record::read(folder) == parsed.value_or(std::vector<Record>{}), "the file reads as its text");
}

void record_properties(fuzz::Input& in) {
    std::vector<Record> records;
    std::vector<SaveFile> before, after;
    const int n = in.byte() % 6;
    for (int i = 0; i < n; ++i) {
        Record r{save_from(in), in.byte() % 2 ? "" : "/" + in.text(40)};
        bool taken = false;
        for (const Record& o : records) taken |= o.save.name == r.save.name;
        if (!taken) records.push_back(r);
    }
    const auto back = save_record::parse(save_record::format(records));
    fuzz::check(back && *back == records, "records written are read back");

    for (int i = in.byte() % 5; i > 0; --i) before.push_back(save_from(in));
    for (int i = in.byte() % 5; i > 0; --i) {
        // Some left alone, some new or changed.
        after.push_back(!before.empty() && in.byte() % 2 ? before[in.byte() % before.size()] : save_from(in));
    }
    const std::optional<std::string> addon =
        in.byte() % 3 == 0 ? std::nullopt : std::optional<std::string>("/" + in.text(10));
    const std::vector<Record> made = save_record::after_game(records, before, after, addon);
    for (std::size_t i = 0; i < made.size(); ++i) {
        bool there = false;
        for (const SaveFile& f : after) there |= f == made[i].save;
        fuzz::check(there, "a record names a save file there is, as it is");
        fuzz::check(i == 0 || made[i - 1].save.name < made[i].save.name, "one record a name, in order");
    }
    for (int slot = 0; slot < 6; ++slot) {
        const save_record::Slot s = save_record::slot(made, after, slot);
        bool any = false;
        for (const SaveFile& f : after) {
            if (save_record::slot_of(f.name) != slot) continue;
            any = true;
            if (!s.addon) continue;
            bool recorded = false;
            for (const Record& r : made) recorded |= r.save == f && r.addon == *s.addon;
            fuzz::check(recorded, "a slot's add-on is every one of its files' record");
        }
        fuzz::check(s.empty == !any, "a slot is empty when no file is for it");
    }
    const std::string start = in.rest();
    const std::string d = save_record::description(start);
    fuzz::check(d.size() <= 24 && d.find('\0') == std::string::npos, "a description is at most 24 bytes, no NUL");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    if (data[0] % 2 == 0) {
        text_properties(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    } else {
        fuzz::Input in(data + 1, size - 1);
        record_properties(in);
    }
    return 0;
}
