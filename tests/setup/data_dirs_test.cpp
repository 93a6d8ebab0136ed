// Where tarnwick-setup looks for IWADs when the XDG variables say nothing.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "setup.h"

// Set but empty is the same as unset: the user's ~/.local/share and the
// system's shared folders, where Debian's packages put their IWADs.
TEST(IwadPlaces, EmptyXdgDataFoldersMeanTheDefaults) {
    const setup::SystemPlaces system{{}, "/shared/one:/shared/two", {"/debian/doom"}};
    const std::vector<std::string> want = {"/home/u/.local/share/games/doom", "/shared/one/games/doom",
                                           "/shared/two/games/doom", "/debian/doom"};
    for (const std::optional<std::string>& dirs : {std::optional<std::string>(), std::optional<std::string>("")}) {
        SCOPED_TRACE(dirs ? "set but empty" : "unset");
        const setup::Getenv env = [&](const std::string& name) -> std::optional<std::string> {
            if (name == "HOME") return "/home/u";
            if (name == "XDG_DATA_DIRS" || name == "XDG_DATA_HOME") return dirs;
            return std::nullopt;
        };
        EXPECT_EQ(setup::iwad_places(env, system), want);
    }
}
