#include "script.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <utility>

#include "host_fs.h"
#include "host_text.h"
#include "keyboard.h"

namespace script {

namespace {

struct Player {
    std::vector<Event> events;
    std::size_t next = 0;
    bool active = false;
    std::uint64_t clock = 0;
    // Per source (keyboard, mouse): its last poll found nothing for the
    // program, and nothing has been delivered nor paused since. Polled
    // again, that source is waiting for input.
    bool idle[2] = {false, false};
};

Player& player() {
    static Player p;
    return p;
}

// The blanks between and around words; trimming and splitting agree on them,
// so a line that is not blank always has a first word.
constexpr const char* kBlanks = " \t\f\v\r";

std::vector<std::string> split_words(const std::string& line) {
    std::vector<std::string> words;
    for (std::size_t start = line.find_first_not_of(kBlanks); start != std::string::npos;) {
        const std::size_t end = line.find_first_of(kBlanks, start);
        words.push_back(line.substr(start, end - start));
        start = end == std::string::npos ? end : line.find_first_not_of(kBlanks, end);
    }
    return words;
}

bool parse_int(const std::string& s, long long lo, long long hi, long long& out) {
    const char* b = s.data();
    const char* e = b + s.size();
    if (b != e && *b == '+') return false;
    auto [p, ec] = std::from_chars(b, e, out);
    return ec == std::errc() && p == e && out >= lo && out <= hi;
}

bool key_by_name(const std::string& name, std::uint16_t& code) {
    static const std::pair<const char*, std::uint16_t> kNames[] = {
        {"Enter", kbd::kEnter}, {"Esc", kbd::kEsc},     {"Up", kbd::kUp},
        {"Down", kbd::kDown},   {"Left", kbd::kLeft},   {"Right", kbd::kRight},
        {"Home", kbd::kHome},   {"End", kbd::kEnd},     {"PgUp", kbd::kPgUp},
        {"PgDn", kbd::kPgDn},   {"Tab", kbd::kTab},     {"Space", kbd::kSpace},
        {"Backspace", kbd::kBackspace},
        // The keypad with Num Lock off: the scan codes of the keys it stands for.
        {"KP7", kbd::kHome},    {"KP8", kbd::kUp},      {"KP9", kbd::kPgUp},
        {"KP1", kbd::kEnd},     {"KP2", kbd::kDown},    {"KP3", kbd::kPgDn},
    };
    if (name.size() == 1) {
        code = kbd::us_key(name[0]);
        return code != 0;
    }
    for (const auto& [n, c] : kNames)
        if (name == n) {
            code = c;
            return true;
        }
    long long f = 0;
    if (name.size() >= 2 && name[0] == 'F' && parse_int(name.substr(1), 1, 12, f)) {
        code = kbd::function_key(static_cast<int>(f));
        return true;
    }
    return false;
}

bool parse_button(const std::string& s, int& button) {
    if (s == "left") button = 0;
    else if (s == "right") button = 1;
    else return false;
    return true;
}

// One command; false with `why` when it is malformed.
bool parse_command(const std::string& line, std::uint64_t& time, Event& ev, bool& is_event,
                   std::string& why) {
    const std::vector<std::string> w = split_words(line);
    const std::string& cmd = w[0];
    is_event = true;
    ev.time = time;
    auto want_args = [&](std::size_t n, const char* form) {
        if (w.size() == n + 1) return true;
        why = std::string("expected \"") + form + "\"";
        return false;
    };
    if (cmd == "key") {
        if (!want_args(1, "key NAME")) return false;
        ev.kind = Event::Kind::Key;
        if (!key_by_name(w[1], ev.code)) {
            why = "unknown key \"" + host_text::quoted(w[1]) + "\"";
            return false;
        }
        return true;
    }
    if (cmd == "code") {
        if (!want_args(1, "code 0xHHHH")) return false;
        const std::string& v = w[1];
        long long value = 0;
        if (v.size() < 3 || v.size() > 6 || v[0] != '0' || (v[1] != 'x' && v[1] != 'X')) {
            why = "expected a code 0x0001 to 0xFFFF, not \"" + host_text::quoted(v) + "\"";
            return false;
        }
        const char* b = v.data() + 2;
        auto [p, ec] = std::from_chars(b, v.data() + v.size(), value, 16);
        if (ec != std::errc() || p != v.data() + v.size() || value == 0) {
            why = "expected a code 0x0001 to 0xFFFF, not \"" + host_text::quoted(v) + "\"";
            return false;
        }
        ev.kind = Event::Kind::Key;
        ev.code = static_cast<std::uint16_t>(value);
        return true;
    }
    if (cmd == "move") {
        if (!want_args(2, "move X Y")) return false;
        long long x = 0, y = 0;
        if (!parse_int(w[1], -32768, 32767, x) || !parse_int(w[2], -32768, 32767, y)) {
            why = "expected whole-number coordinates";
            return false;
        }
        ev.kind = Event::Kind::Move;
        ev.x = static_cast<int>(x);
        ev.y = static_cast<int>(y);
        return true;
    }
    if (cmd == "press" || cmd == "release") {
        if (!want_args(1, cmd == "press" ? "press left|right" : "release left|right")) return false;
        if (!parse_button(w[1], ev.button)) {
            why = "unknown button \"" + host_text::quoted(w[1]) + "\"";
            return false;
        }
        ev.kind = cmd == "press" ? Event::Kind::Press : Event::Kind::Release;
        return true;
    }
    if (cmd == "wait") {
        if (!want_args(1, "wait MS")) return false;
        long long ms = 0;
        if (!parse_int(w[1], 0, 24LL * 3600 * 1000, ms)) {
            why = "expected milliseconds, not \"" + host_text::quoted(w[1]) + "\"";
            return false;
        }
        time += static_cast<std::uint64_t>(ms);
        is_event = false;
        return true;
    }
    if (cmd == "snap") {
        // The file name is the rest of the line, blanks included.
        const std::size_t start = line.find_first_not_of(kBlanks, line.find("snap") + 4);
        if (w.size() < 2 || start == std::string::npos) {
            why = "expected \"snap FILE\"";
            return false;
        }
        ev.kind = Event::Kind::Snap;
        ev.path = line.substr(start);
        return true;
    }
    why = "unknown command \"" + host_text::quoted(cmd) + "\"";
    return false;
}

bool is_mouse(const Event& ev) {
    return ev.kind == Event::Kind::Move || ev.kind == Event::Kind::Press || ev.kind == Event::Kind::Release;
}

// After the mouse event `first`, the mouse commands that follow it at the
// current time, as a window's queue is drained: the next read sees the state
// after all of them. A release of a button pressed among them waits for the
// next poll, so a tap is still seen pressed once.
void take_due_mouse(Player& p, const Event& first, std::vector<Event>& due) {
    unsigned pressed = first.kind == Event::Kind::Press ? 1u << first.button : 0u;
    while (p.next < p.events.size()) {
        const Event& ev = p.events[p.next];
        if (ev.time > p.clock || !is_mouse(ev)) return;
        if (ev.kind == Event::Kind::Release && (pressed & (1u << ev.button)) != 0) return;
        if (ev.kind == Event::Kind::Press) pressed |= 1u << ev.button;
        ++p.next;
        due.push_back(ev);
    }
}

}  // namespace

bool parse(const std::string& text, std::vector<Event>& events, std::string& error) {
    events.clear();
    std::istringstream in(text);
    std::string line;
    std::uint64_t time = 0;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::size_t first = line.find_first_not_of(kBlanks);
        if (first == std::string::npos || line[first] == '#') continue;
        line = line.substr(first, line.find_last_not_of(kBlanks) + 1 - first);
        Event ev;
        bool is_event = false;
        std::string why;
        if (!parse_command(line, time, ev, is_event, why)) {
            error = "line " + std::to_string(number) + ": " + why + ": " + host_text::quoted(line);
            events.clear();
            return false;
        }
        if (is_event) {
            ev.line = number;
            events.push_back(std::move(ev));
        }
    }
    return true;
}

bool load(const std::string& file, std::string& error) {
    // Read to its end: a read error must not pass for the end of the script.
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (!in) {
        error = "input script " + host_text::quoted(file) + ": " + std::strerror(errno);
        return false;
    }
    std::string text;
    char buf[4096];
    int read_error = 0;
    for (;;) {
        const std::size_t n = host_fs::read_bytes(in, buf, sizeof buf, &read_error);
        text.append(buf, n);
        if (n < sizeof buf) break;  // the end, or a read error
    }
    std::fclose(in);
    if (read_error != 0) {
        error = "input script " + host_text::quoted(file) + ": " + std::strerror(read_error);
        return false;
    }
    std::vector<Event> events;
    std::string why;
    if (!parse(text, events, why)) {
        error = "input script " + host_text::quoted(file) + ", " + why;
        return false;
    }
    play(std::move(events));
    return true;
}

void play(std::vector<Event> events) {
    Player& p = player();
    const std::uint64_t start = p.clock;
    for (Event& ev : events) ev.time += start;
    p.events = std::move(events);
    p.next = 0;
    p.idle[0] = p.idle[1] = false;
    p.active = true;
}

void stop() {
    Player& p = player();
    p.events.clear();
    p.next = 0;
    p.active = false;
}

bool active() { return player().active; }

void reset() {
    stop();
    player().clock = 0;
}

std::uint64_t now() { return player().clock; }

bool on_poll(host::Poll what, bool untaken, std::vector<Event>& due) {
    Player& p = player();
    if (!p.active) return true;
    const bool mouse = what == host::Poll::Mouse;
    bool& idle = p.idle[mouse ? 1 : 0];
    // Something the program has not taken yet: nothing more until it has.
    if (untaken) {
        idle = false;
        return true;
    }
    const bool waiting = std::exchange(idle, true);
    while (p.next < p.events.size()) {
        const Event& ev = p.events[p.next];
        if (ev.time > p.clock) {
            // A program that is not waiting sees the state as of now.
            if (!waiting) return true;
            p.clock = ev.time;
        }
        ++p.next;
        due.push_back(ev);
        // Snapshots are not input: go on to the next event.
        if (ev.kind != Event::Kind::Snap) {
            if (is_mouse(ev)) take_due_mouse(p, ev, due);
            p.idle[0] = p.idle[1] = false;
            return true;
        }
    }
    return !waiting;
}

void on_pause(unsigned ms) {
    Player& p = player();
    p.clock += ms;
    p.idle[0] = p.idle[1] = false;
}

}  // namespace script
