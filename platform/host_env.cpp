/*
 * Copies the variable's old value before setenv replaces it; the destructor restores that copy, or
 * unsets a variable that had none.
 */
#include "host_env.h"

#include <cstdlib>

namespace host_env {

Scoped::Scoped(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    set_ = ::setenv(name, value, 1) == 0;
}

Scoped::~Scoped() {
    if (!set_) return;
    if (old_) {
        ::setenv(name_, old_->c_str(), 1);
    } else {
        ::unsetenv(name_);
    }
}

}  // namespace host_env
