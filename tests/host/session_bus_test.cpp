// When SDL's video starts without a session bus, nothing is autolaunched, and
// the programs started later see the environment as it was.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "session_bus.h"
#include "tempdir.h"

namespace {

// An environment variable set (or unset) for one scope.
class EnvVar {
public:
    // The old value is copied, since setenv may invalidate the pointer getenv returned. An empty
    // optional means the variable was unset, which differs from set but empty.
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~EnvVar() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    // Not copied, so the name must outlive the object; string literals do.
    const char* name_;
    std::optional<std::string> old_;
};

std::optional<std::string> address() {
    const char* v = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return v ? std::optional<std::string>(v) : std::nullopt;
}

}  // namespace

TEST(SessionBus, NoBusToReachIsNamedDisabledWhileSdlStartsAndOnlyThen) {
    TempDir t;
    // A user bus socket, and a folder whose "bus" is a plain file.
    const std::string with_bus = t.make_dir("run");
    // The socket is bound but never listens, so a connection would be refused. The case that
    // expects it to be reachable therefore rests on the socket's presence alone.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string bus = with_bus + "/bus";
    // sun_path is a small fixed array and strcpy does not check its size, so a long temporary
    // folder must stop the test here.
    ASSERT_LT(bus.size(), sizeof addr.sun_path);
    std::strcpy(addr.sun_path, bus.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    const std::string no_bus = t.make_dir("plain");
    t.write("plain/bus", "");
    const std::string missing = t / "missing";

    struct Case {
        const char* address;
        const char* runtime;
        bool reachable;
    };
    // An empty variable counts as an unset one, and a given address is enough by itself, whatever
    // the runtime folder holds.
    const Case cases[] = {
        {nullptr, nullptr, false},           {"", "", false},
        {nullptr, no_bus.c_str(), false},    {nullptr, missing.c_str(), false},
        {nullptr, with_bus.c_str(), true},   {"unix:path=/run/user/0/bus", nullptr, true},
        {"unix:abstract=x", no_bus.c_str(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.address ? c.address : "(unset)") + " " + (c.runtime ? c.runtime : "(unset)"));
        EnvVar a("DBUS_SESSION_BUS_ADDRESS", c.address);
        EnvVar r("XDG_RUNTIME_DIR", c.runtime);
        EXPECT_EQ(session_bus::reachable(), c.reachable);
        const std::optional<std::string> before = address();
        {
            session_bus::NoAutolaunch guard;
            // The guard replaces the address only when no bus can be reached; otherwise it must
            // leave it alone.
            EXPECT_EQ(address(), c.reachable ? before : std::optional<std::string>("disabled:"));
        }
        // Compares optionals, so a variable that was unset must be unset again, not left empty.
        EXPECT_EQ(address(), before);
    }
    close(fd);
}
