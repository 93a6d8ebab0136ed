#include "keyboard.h"

#include <deque>

#include "host_input.h"

namespace kbd {

namespace {

std::deque<std::uint16_t>& buffer() {
    static std::deque<std::uint16_t> keys;
    return keys;
}

// Scan codes of the US layout for the printable characters 0x20-0x7E.
constexpr std::uint8_t kUsScan[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //  !"#$%&'
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ()*+,-./
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 01234567
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 89:;<=>?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ABCDEFG
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // HIJKLMNO
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // PQRSTUVW
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // XYZ[\]^_
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // `abcdefg
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // hijklmno
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // pqrstuvw
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // xyz{|}~
};

}  // namespace

std::uint16_t function_key(int n) {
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
        if (!host::poll(host::Poll::KeyWait) && keys.empty()) return kbd::kEsc;
    }
    const std::uint16_t code = keys.front();
    keys.pop_front();
    return code;
}
