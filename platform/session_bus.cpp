/*
 * Tells from the environment and the socket's file type whether a session bus is within reach, and
 * overrides the address variable for an object's lifetime when none is.
 */
#include "session_bus.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace session_bus {

namespace {

constexpr const char* kVariable = "DBUS_SESSION_BUS_ADDRESS";

}  // namespace

bool reachable() {
    const char* address = std::getenv(kVariable);
    if (address != nullptr && *address != '\0') return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0') return false;
    struct stat st;
    return ::stat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

NoAutolaunch::NoAutolaunch() {
    if (reachable()) return;
    // Read before setenv overwrites it: reachable() was false, so a variable that exists here is
    // empty.
    was_empty_ = std::getenv(kVariable) != nullptr;
    named_ = ::setenv(kVariable, "disabled:", 1) == 0;
}

NoAutolaunch::~NoAutolaunch() {
    if (!named_) return;
    if (was_empty_) {
        ::setenv(kVariable, "", 1);
    } else {
        ::unsetenv(kVariable);
    }
}

}  // namespace session_bus
