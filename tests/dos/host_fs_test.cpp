#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "host_fs.h"
#include "tempdir.h"

TEST(HostFsList, FilesFoldersAndLinksToThemButNotLinksToNothing) {
    TempDir t;
    t.write("a.wad", "x");
    t.make_dir("sub");
    ASSERT_EQ(symlink((t / "a.wad").c_str(), (t / "link.wad").c_str()), 0);
    ASSERT_EQ(symlink((t / "gone").c_str(), (t / "broken.wad").c_str()), 0);
    ASSERT_EQ(symlink((t / "loop").c_str(), (t / "loop").c_str()), 0);
    host_fs::Failure why;
    std::vector<std::string> names;
    for (const host_fs::Entry& e : host_fs::list(t.path(), &why)) names.push_back(e.host_name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(why.error, 0);
    EXPECT_EQ(names, (std::vector<std::string>{"a.wad", "link.wad", "sub"}));
    ASSERT_NE(host_fs::cached_list(t.path(), &why), nullptr);
    EXPECT_EQ(host_fs::cached_list(t.path(), &why)->names().size(), 3u);
}

TEST(HostFsList, AFolderThatCannotBeListedIsAnErrorNamingIt) {
    TempDir t;
    const std::string file = t.write("plain", "x");
    struct Case {
        std::string folder;
        int error;
    } cases[] = {{t / "missing", ENOENT}, {file, ENOTDIR}};
    for (const Case& c : cases) {
        host_fs::Failure why;
        EXPECT_TRUE(host_fs::list(c.folder, &why).empty()) << c.folder;
        EXPECT_EQ(why.error, c.error) << c.folder;
        EXPECT_EQ(why.path, c.folder);
        host_fs::Failure cached;
        EXPECT_EQ(host_fs::cached_list(c.folder, &cached), nullptr);
        EXPECT_EQ(cached.error, c.error) << c.folder;
        EXPECT_EQ(cached.path, c.folder);
    }
    EXPECT_EQ(host_fs::dir_status(file), ENOTDIR);
    EXPECT_EQ(host_fs::dir_status(t / "missing"), ENOENT);
    EXPECT_EQ(host_fs::dir_status(t.path()), 0);
}
