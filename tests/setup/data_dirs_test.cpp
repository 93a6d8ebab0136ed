// Where tarnwick-setup looks for IWADs when XDG_DATA_DIRS says nothing.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "setup.h"

// Set but empty is the same as unset: the system's shared folders, where
// Debian's packages put their IWADs.
TEST(IwadPlaces, EmptyXdgDataDirsMeansTheSystemsSharedFolders) {
    const setup::SystemPlaces system{{}, "/shared/one:/shared/two", {"/debian/doom"}};
    const std::vector<std::string> want = {"/home/u/.local/share/games/doom", "/shared/one/games/doom",
                                           "/shared/two/games/doom", "/debian/doom"};
    for (const std::optional<std::string>& dirs : {std::optional<std::string>(), std::optional<std::string>("")}) {
        SCOPED_TRACE(dirs ? "set but empty" : "unset");
        const setup::Getenv env = [&](const std::string& name) -> std::optional<std::string> {
            if (name == "HOME") return "/home/u";
            if (name == "XDG_DATA_DIRS") return dirs;
            return std::nullopt;
        };
        EXPECT_EQ(setup::iwad_places(env, system), want);
    }
}
