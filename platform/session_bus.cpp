/*
 * Judges from the environment and one stat call whether a bus is there, and overrides the address
 * for the guard's lifetime only when none is.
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
    // A socket there is enough, without connecting; a plain file does not count.
    return ::stat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

NoAutolaunch::NoAutolaunch() {
    if (!reachable()) disabled_.emplace(kVariable, "disabled:");
}

NoAutolaunch::~NoAutolaunch() = default;

}  // namespace session_bus
