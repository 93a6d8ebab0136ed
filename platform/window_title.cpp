/*
 * Holds one process-wide title, made valid UTF-8 on the way in.
 */
#include "window_title.h"

#include "host_text.h"

namespace window_title {

namespace {

std::string& current() {
    static std::string title;
    return title;
}

}  // namespace

void set(const std::string& title) { current() = host_text::valid_utf8(title); }

// The reference follows later set and reset calls.
const std::string& get() { return current(); }

void reset() { current().clear(); }

}  // namespace window_title
