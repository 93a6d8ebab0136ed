// The desktop's session bus as SDL's video meets it when it starts: SDL asks
// for the bus (screen saver, input methods), and the D-Bus library, finding
// none named, would autolaunch one: fork and run `dbus-launch` along the
// PATH, and on a machine that has it, leave a bus daemon of its own behind.
#pragma once

#include <optional>

#include "host_env.h"

namespace session_bus {

// True when a session bus can be reached without starting one: the process
// names one (DBUS_SESSION_BUS_ADDRESS, not empty), or the user's bus socket
// is there ($XDG_RUNTIME_DIR/bus), which the library looks for first.
bool reachable();

// While it lives, a process that reaches no session bus names an address
// the library refuses at once ("disabled:"), so it starts nothing; the
// variable is put back as it was with it, so the programs the menu starts
// never see it.
// A bus that can be reached is left as it is.
class NoAutolaunch {
public:
    NoAutolaunch();
    ~NoAutolaunch();
    NoAutolaunch(const NoAutolaunch&) = delete;
    NoAutolaunch& operator=(const NoAutolaunch&) = delete;

private:
    std::optional<host_env::Scoped> disabled_;
};

}  // namespace session_bus
