// The text of the saved games' record: what format writes parse reads back,
// and a record that is broken anywhere is no record at all.
#include "save_record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using save_record::Record;

// Sets the fields of one Record. Seconds and nanoseconds stay two separate fields, so a time
// before zero is not one signed decimal: sec -2 with nsec 999999999 is written as -2.999999999,
// each field as it stands.
Record record(const std::string& name, std::uint64_t size, std::int64_t sec, std::int32_t nsec,
              const std::string& addon) {
    Record r;
    r.save.name = name;
    r.save.size = size;
    r.save.mtime_sec = sec;
    r.save.mtime_nsec = nsec;
    r.addon = addon;
    return r;
}

// The exact first line of a record. On its own it is a whole record with no saves: parse then
// gives an empty list, which is a different answer from the failure for a broken text.
const std::string kHead = "TARNSAVE 1 - the add-on each saved game was made with\n";

// Checks the exact text as well as the way back, since a format and a parse that changed together
// would still agree with each other. Blanks part the fields, so a blank in a path is written as
// %20, and the percent sign itself as %25. An empty add-on is written as a lone dash, and the case
// of a save's name is kept.
TEST(SaveRecord, WhatIsWrittenIsReadBack) {
    std::vector<Record> records;
    records.push_back(record("DOOMSAV0.DSG", 209458, 1798761600, 5, "/home/p/DOOM/ADDONS/A long name%.wad"));
    records.push_back(record("doomsav1.dsg", 0, -2, 999999999, ""));
    records.push_back(record("woofsav5.dsg", 1, 0, 0, "/x"));
    const std::string text = save_record::format(records);
    EXPECT_EQ(text, kHead +
                        "DOOMSAV0.DSG 209458 1798761600.000000005 /home/p/DOOM/ADDONS/A%20long%20name%25.wad\n"
                        "doomsav1.dsg 0 -2.999999999 -\n"
                        "woofsav5.dsg 1 0.000000000 /x\n");
    EXPECT_EQ(save_record::parse(text), records);
    EXPECT_EQ(save_record::parse(kHead), std::vector<Record>{});
}

TEST(SaveRecord, ABrokenRecordIsNoRecord) {
    const std::string good = "DOOMSAV0.DSG 10 5.000000000 /a.wad\n";
    // The good line must parse first. Most of the rows below are this line with one thing changed,
    // so their refusal then comes from that change.
    ASSERT_TRUE(save_record::parse(kHead + good));
    // Some rows sit just past a limit: 18446744073709551616 is 2^64, one more than a 64-bit size
    // holds, and 9223372036854775808 is 2^63, one more than the largest signed second. %41 is the
    // letter A, which needs no escape, so refusing it leaves each path a single spelling.
    const struct {
        const char* what;
        std::string text;
    } broken[] = {
        {"no first line", good},
        {"another first line", "TARNSAVE 2 - the add-on each saved game was made with\n" + good},
        {"a line cut short", kHead + "DOOMSAV0.DSG 10 5.000000000 /a.wad"},
        {"three fields", kHead + "DOOMSAV0.DSG 10 5.000000000\n"},
        {"five fields", kHead + "DOOMSAV0.DSG 10 5.000000000 /a.wad x\n"},
        {"two blanks", kHead + "DOOMSAV0.DSG  10 5.000000000 /a.wad\n"},
        {"an empty line", kHead + good + "\n"},
        {"no save's name", kHead + "README.TXT 10 5.000000000 /a.wad\n"},
        {"slot 7", kHead + "DOOMSAV7.DSG 10 5.000000000 /a.wad\n"},
        {"a name twice", kHead + good + good},
        {"a size with a sign", kHead + "DOOMSAV0.DSG +10 5.000000000 /a.wad\n"},
        {"a size with a leading zero", kHead + "DOOMSAV0.DSG 010 5.000000000 /a.wad\n"},
        {"a size too large", kHead + "DOOMSAV0.DSG 18446744073709551616 5.000000000 /a.wad\n"},
        {"a time without nanoseconds", kHead + "DOOMSAV0.DSG 10 5 /a.wad\n"},
        {"eight digits of nanoseconds", kHead + "DOOMSAV0.DSG 10 5.00000000 /a.wad\n"},
        {"a letter in the nanoseconds", kHead + "DOOMSAV0.DSG 10 5.00000000x /a.wad\n"},
        {"minus zero seconds", kHead + "DOOMSAV0.DSG 10 -0.000000000 /a.wad\n"},
        {"seconds past the range", kHead + "DOOMSAV0.DSG 10 9223372036854775808.000000000 /a.wad\n"},
        {"a relative add-on", kHead + "DOOMSAV0.DSG 10 5.000000000 a.wad\n"},
        {"an escape cut short", kHead + "DOOMSAV0.DSG 10 5.000000000 /a%2\n"},
        {"an escape in lower case", kHead + "DOOMSAV0.DSG 10 5.000000000 /a%2f\n"},
        {"an escape of a plain byte", kHead + "DOOMSAV0.DSG 10 5.000000000 /%41.wad\n"},
        {"a control byte unescaped", kHead + "DOOMSAV0.DSG 10 5.000000000 /a\x01.wad\n"},
        {"too long", kHead + std::string(save_record::kMaxFileSize, 'x')},
    };
    for (const auto& b : broken) EXPECT_FALSE(save_record::parse(b.text)) << b.what;
    // The lowest time there is reads back.
    EXPECT_TRUE(save_record::parse(kHead + "DOOMSAV0.DSG 10 -9223372036854775808.000000000 /a.wad\n"));
}

// Gives the slot digit, 0 to 5, or -1 for a name that is no save's. Letter case does not matter,
// but the whole name must match: another first letter, a missing digit or a dot after the
// extension gives -1.
TEST(SaveRecord, SlotsOfTheEnginesSaveNames) {
    const struct {
        const char* name;
        int slot;
    } cases[] = {
        {"DOOMSAV0.DSG", 0}, {"doomsav5.dsg", 5}, {"DoomSav3.Dsg", 3}, {"PRBMSAV1.DSG", 1}, {"woofsav2.dsg", 2},
        {"dsdasav4.dsg", 4}, {"DOOMSAV6.DSG", -1}, {"DOOMSAV0.DSX", -1}, {"DOOMSAV0.DSG.", -1}, {"DOOMSAV.DSG", -1},
        {"XOOMSAV0.DSG", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(save_record::slot_of(c.name), c.slot) << c.name;
}

}  // namespace
