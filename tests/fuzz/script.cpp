// The input script parser on generated scripts. Every accepted line gives a
// valid event, in order of lines and time; a rejected script names a line
// that exists; and the same script with CR LF line ends reads the same.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "script.h"

namespace {

using script::Event;

// Line numbers are compared too, so a CR LF script must report each event from the same line as
// well as give the same action.
bool same(const Event& a, const Event& b) {
    return a.kind == b.kind && a.time == b.time && a.code == b.code && a.x == b.x && a.y == b.y &&
           a.button == b.button && a.path == b.path && a.line == b.line;
}

// Only the fields that belong to the event's kind are tested. A kind value outside the named ones
// leaves the switch and counts as invalid.
bool valid(const Event& e) {
    switch (e.kind) {
        case Event::Kind::Key:
            return e.code != 0;
        case Event::Kind::Move:
            return e.x >= -32768 && e.x <= 32767 && e.y >= -32768 && e.y <= 32767;
        case Event::Kind::Press:
        case Event::Kind::Release:
            return e.button == 0 || e.button == 1;
        case Event::Kind::Snap:
            return !e.path.empty() && e.path.find('\n') == std::string::npos && e.path.front() != ' ' &&
                   e.path.front() != '\t' && e.path.back() != ' ' && e.path.back() != '\t';
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // "a\nb" counts as two lines and "a\n" as one, because a final line feed opens no further
    // line; an empty script has none.
    int lines = 0;
    for (std::size_t at = 0; at < text.size(); ++lines) {
        std::size_t end = text.find('\n', at);
        at = end == std::string::npos ? text.size() : end + 1;
    }

    std::vector<Event> events;
    std::string error;
    const bool ok = script::parse(text, events, error);
    if (ok) {
        int last_line = 0;
        std::uint64_t last_time = 0;
        for (const Event& e : events) {
            fuzz::check(valid(e), "a valid event from line " + std::to_string(e.line));
            // Strictly greater, so one line gives at most one event, and starting from 0 makes the
            // first line number at least 1.
            fuzz::check(e.line > last_line && e.line <= lines, "events in order of their lines");
            fuzz::check(e.time >= last_time, "script time never goes back");
            last_line = e.line;
            last_time = e.time;
        }
    } else {
        fuzz::check(events.empty(), "a rejected script gives no events");
        int number = 0;
        // An empty script has `lines` == 0, which no number can satisfy, so the parser has to
        // accept it.
        fuzz::check(std::sscanf(error.c_str(), "line %d: ", &number) == 1 && number >= 1 && number <= lines,
                    "the error names a line of the script: " + error);
    }

    // A script that already holds a CR is left out: its "\r\n" would become "\r\r\n", which is
    // more than a change of line ends.
    if (text.find('\r') == std::string::npos) {
        std::string crlf;
        for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        std::vector<Event> crlf_events;
        std::string crlf_error;
        const bool crlf_ok = script::parse(crlf, crlf_events, crlf_error);
        // The counts are compared first because the loop below indexes both lists by the size of
        // one.
        fuzz::check(crlf_ok == ok && crlf_error == error && crlf_events.size() == events.size(),
                    "CR LF reads as LF: " + crlf_error);
        for (std::size_t i = 0; i < events.size(); ++i) {
            fuzz::check(same(events[i], crlf_events[i]), "CR LF gives the same events");
        }
    }
    return 0;
}
