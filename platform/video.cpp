// Temporary backend selection: headless only, until the window backend lands.
#include "video.h"

namespace video {
namespace {
bool g_open = false;
}

int probe(std::string& why) {
    why.clear();
    return 0;
}
void open() { g_open = true; }
void close() { g_open = false; }
bool is_open() { return g_open; }

}  // namespace video
