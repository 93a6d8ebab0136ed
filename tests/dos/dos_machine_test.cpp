/*
 * Checks the rules that turn environment settings into drive folders, host folders into drives and
 * DOS paths, and a setting into the DOSBox command. The environment is passed in as a lookup
 * function, so each case supplies its own variables and the real environment is not touched.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "dos_machine.h"

namespace {

// The map is captured by value, so the returned function stays usable after a temporary argument
// such as env_of({}) is gone. An unset name gives nullopt, distinct from a variable set to "".
dos_machine::Getenv env_of(const std::map<std::string, std::string>& vars) {
    return [vars](const std::string& name) -> std::optional<std::string> {
        auto it = vars.find(name);
        if (it == vars.end()) return std::nullopt;
        return it->second;
    };
}

}  // namespace

TEST(DosMachine, DriveFoldersFromTheEnvironment) {
    const auto env = env_of({{"HOME", "/home/u"}, {"TARNWICK_DRIVE_D", "/srv/games"}, {"TARNWICK_DRIVE_Z", ""}});
    EXPECT_EQ(dos_machine::configured_folder(2, env), "/home/u");
    EXPECT_EQ(dos_machine::configured_folder(3, env), "/srv/games");
    EXPECT_EQ(dos_machine::configured_folder(25, env), "");  // unmapped by an empty value
    EXPECT_EQ(dos_machine::configured_folder(0, env), "");
    EXPECT_EQ(dos_machine::configured_folder(25, env_of({})), "/");
    // The drive's own variable goes before HOME, which is just the default for C:.
    EXPECT_EQ(dos_machine::configured_folder(2, env_of({{"TARNWICK_DRIVE_C", "/x"}, {"HOME", "/home/u"}})), "/x");
    EXPECT_EQ(dos_machine::configured_folder(26, env), "");
}

TEST(DosMachine, TheClosestDriveHoldsTheFolder) {
    // One root for each drive, A at index 0; an empty one means the drive is not mapped.
    std::vector<std::string> roots(dos_machine::kDrives);
    roots[2] = "/home/u";
    roots[3] = "/home/u/games";
    roots[25] = "/";
    struct Case {
        const char* path;
        int drive;
        std::vector<std::string> parts;
    };
    const Case cases[] = {
        {"/home/u/DOOM", 2, {"DOOM"}},
        {"/home/u", 2, {}},
        {"/home/u/games/a/b", 3, {"a", "b"}},
        {"/home/user", 25, {"home", "user"}},  // a name that only starts like the root
        {"/", 25, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> parts;
        EXPECT_EQ(dos_machine::closest_drive(roots, c.path, &parts), c.drive) << c.path;
        EXPECT_EQ(parts, c.parts) << c.path;
    }
    std::vector<std::string> parts;
    // Without Z: no root lies above /srv, so there is no drive to give.
    roots[25].clear();
    EXPECT_EQ(dos_machine::closest_drive(roots, "/srv", &parts), -1);
    EXPECT_EQ(dos_machine::dos_path(2, {"DOOM", "ADDONS"}), "C:\\DOOM\\ADDONS");
    EXPECT_EQ(dos_machine::dos_path(25, {}), "Z:\\");
}

TEST(DosMachine, DosboxCommand) {
    EXPECT_EQ(dos_machine::dosbox_command(env_of({})), "dosbox");
    // Here an empty value counts as unset, unlike for a drive, where it removes the mapping.
    EXPECT_EQ(dos_machine::dosbox_command(env_of({{"TARNWICK_DOSBOX", ""}})), "dosbox");
    EXPECT_EQ(dos_machine::dosbox_command(env_of({{"TARNWICK_DOSBOX", "/opt/dosbox-x"}})), "/opt/dosbox-x");
}
