// An environment variable changed for a while: for a library call that
// reads it, put back as it was afterwards, so the programs started later
// never see the change.
#pragma once

#include <optional>
#include <string>

namespace host_env {

class Scoped {
public:
    // Sets `name` to `value` while it lives.
    Scoped(const char* name, const char* value);
    // Puts the variable back: its old value, set but empty, or unset.
    ~Scoped();
    Scoped(const Scoped&) = delete;
    Scoped& operator=(const Scoped&) = delete;

private:
    const char* name_;
    bool set_ = false;
    std::optional<std::string> old_;
};

}  // namespace host_env
