/*
 * Holds a single queue of key codes: the host side pushes at the back and bioskey takes from the
 * front. It also makes codes for characters and function keys, using a lookup table built at
 * compile time from the list of US keys. bioskey polls the host as it looks for a key, which gives
 * new presses a chance to enter the queue.
 */
#include "keyboard.h"

#include <algorithm>
#include <array>
#include <deque>

#include "host_input.h"

namespace kbd {

namespace {

std::deque<std::uint16_t>& buffer() {
    static std::deque<std::uint16_t> keys;
    return keys;
}

// The US layout: each key that types a printable character, by its scan
// code, with what it types unshifted and with Shift.
struct UsKey {
    std::uint8_t scan;
    char plain, shifted;
};
constexpr UsKey kUsKeys[] = {
    {0x02, '1', '!'}, {0x03, '2', '@'}, {0x04, '3', '#'},  {0x05, '4', '$'},  {0x06, '5', '%'},
    {0x07, '6', '^'}, {0x08, '7', '&'}, {0x09, '8', '*'},  {0x0A, '9', '('},  {0x0B, '0', ')'},
    {0x0C, '-', '_'}, {0x0D, '=', '+'}, {0x10, 'q', 'Q'},  {0x11, 'w', 'W'},  {0x12, 'e', 'E'},
    {0x13, 'r', 'R'}, {0x14, 't', 'T'}, {0x15, 'y', 'Y'},  {0x16, 'u', 'U'},  {0x17, 'i', 'I'},
    {0x18, 'o', 'O'}, {0x19, 'p', 'P'}, {0x1A, '[', '{'},  {0x1B, ']', '}'},  {0x1E, 'a', 'A'},
    {0x1F, 's', 'S'}, {0x20, 'd', 'D'}, {0x21, 'f', 'F'},  {0x22, 'g', 'G'},  {0x23, 'h', 'H'},
    {0x24, 'j', 'J'}, {0x25, 'k', 'K'}, {0x26, 'l', 'L'},  {0x27, ';', ':'},  {0x28, '\'', '"'},
    {0x29, '`', '~'}, {0x2B, '\\', '|'}, {0x2C, 'z', 'Z'}, {0x2D, 'x', 'X'},  {0x2E, 'c', 'C'},
    {0x2F, 'v', 'V'}, {0x30, 'b', 'B'}, {0x31, 'n', 'N'},  {0x32, 'm', 'M'},  {0x33, ',', '<'},
    {0x34, '.', '>'}, {0x35, '/', '?'}, {0x39, ' ', ' '},
};

// The scan code of each printable character 0x20-0x7E, from the keys.
constexpr std::array<std::uint8_t, 95> make_us_scan() {
    // Index 0 stands for the space, 0x20; '/' and '?' land in slots 15 and 31, both holding 0x35.
    std::array<std::uint8_t, 95> t{};
    for (const UsKey& k : kUsKeys) {
        t[static_cast<unsigned char>(k.plain) - 0x20] = k.scan;
        t[static_cast<unsigned char>(k.shifted) - 0x20] = k.scan;
    }
    return t;
}
constexpr std::array<std::uint8_t, 95> kUsScan = make_us_scan();
// A slot still 0 is a character missing from kUsKeys, and stops the build.
static_assert(std::find(kUsScan.begin(), kUsScan.end(), 0) == kUsScan.end(), "every printable character has a key");

}  // namespace

std::uint16_t function_key(int n) {
    // F1 gives 0x3B00 and F10 0x4400; F11 and F12 lie outside that run.
    if (n >= 1 && n <= 10) return static_cast<std::uint16_t>((0x3A + n) << 8);
    if (n == 11) return 0x8500;
    if (n == 12) return 0x8600;
    return 0;
}

std::uint16_t us_key(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u > 0x7E) return 0;
    return static_cast<std::uint16_t>(kUsScan[u - 0x20] << 8 | u);
}

bool push(std::uint16_t code) {
    // Code 0 is refused because bioskey(1) returns 0 for an empty buffer, so a queued 0 would look
    // like no key.
    if (code == 0 || buffer().size() >= kBufferKeys) return false;
    buffer().push_back(code);
    return true;
}

std::size_t waiting() { return buffer().size(); }

void clear() { buffer().clear(); }

}  // namespace kbd

int bioskey(int cmd) {
    auto& keys = kbd::buffer();
    if (cmd == 1) {
        host::poll(host::Poll::KeyPeek);
        return keys.empty() ? 0 : keys.front();
    }
    if (cmd != 0) return 0;
    while (keys.empty()) {
        // The buffer is checked again after a failed poll, so a key pushed during that very poll
        // is returned rather than Esc. A successful poll need not have brought a key, hence the
        // loop.
        if (!host::poll(host::Poll::KeyWait) && keys.empty()) return kbd::kEsc;
    }
    const std::uint16_t code = keys.front();
    keys.pop_front();
    return code;
}
