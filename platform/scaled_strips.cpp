/*
 * Enlarges part of a picture by a whole factor and hands it out in horizontal strips from one
 * reused buffer, and works out which parts of a window the enlarged picture leaves uncovered. Both
 * functions treat a scale below 1 as 1 and count positions from `place`, so their results fit
 * together.
 */
#include "scaled_strips.h"

#include <algorithm>
#include <cstring>

namespace scaled_strips {

void each(const std::uint32_t* picture, const fb::Area& area, const Place& place, std::int64_t most_pixels,
          std::vector<std::uint32_t>& buffer, const std::function<void(const Rect&, const std::uint32_t*)>& put) {
    if (area.empty()) return;
    const int s = std::max(1, place.scale);
    const int w = area.w * s;
    const std::int64_t row_pixels = static_cast<std::int64_t>(w) * s;  // one source row, scaled
    // For an area 10 wide at scale 3, w is 30 and row_pixels 90, so most_pixels = 1000 allows 11
    // source rows a strip. At least one row is taken, even if that exceeds most_pixels.
    const int rows = static_cast<int>(std::clamp<std::int64_t>(most_pixels / row_pixels, 1, area.h));
    buffer.resize(static_cast<std::size_t>(row_pixels) * rows);
    for (int top = area.y; top < area.y + area.h; top += rows) {
        const int n = std::min(rows, area.y + area.h - top);
        std::uint32_t* out = buffer.data();
        for (int r = top; r < top + n; ++r) {
            const std::uint32_t* in = picture + static_cast<std::size_t>(r) * fb::kWidth + area.x;
            std::uint32_t* first = out;
            for (int x = 0; x < area.w; ++x)
                for (int k = 0; k < s; ++k) *out++ = in[x];
            // The other rows of a scaled row are the same pixels.
            for (int k = 1; k < s; ++k, out += w) std::memcpy(out, first, sizeof(std::uint32_t) * w);
        }
        // The pixels are packed w to a row and the next strip overwrites them, so `put` must
        // finish with them before it returns.
        put(Rect{place.x + area.x * s, place.y + top * s, w, n * s}, buffer.data());
    }
}

// Needs width and height of at least 0, or the clamp bounds would cross.
std::vector<Rect> around(int width, int height, const Place& place) {
    const int s = std::max(1, place.scale);
    const int left = std::clamp(place.x, 0, width);
    // `left` as lower bound keeps right from falling below it: a picture wholly off the left side
    // gives left = right = 0, and the right-hand strip then spans the full width.
    const int right = std::clamp(place.x + fb::kWidth * s, left, width);
    const int top = std::clamp(place.y, 0, height);
    const int bottom = std::clamp(place.y + fb::kHeight * s, top, height);
    std::vector<Rect> out;
    const auto add = [&out](int x, int y, int w, int h) {
        if (w > 0 && h > 0) out.push_back(Rect{x, y, w, h});
    };
    // Top and bottom take the full width and the sides only the rows between, so no strips
    // overlap.
    add(0, 0, width, top);
    add(0, bottom, width, height - bottom);
    add(0, top, left, bottom - top);
    add(right, top, width - right, bottom - top);
    return out;
}

}  // namespace scaled_strips
