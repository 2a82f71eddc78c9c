// The screen's line against the plain Bresenham loop it replaced, kept here as the
// reference: a million random lines in every octant, on the screen, crossing its edges,
// far outside it, on its border and degenerate, and fans to every pixel, must light
// exactly the same pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "platform/screen/graph.h"
#include "platform/screen/screen.h"

namespace {

struct Pixel {
    int32_t x, y;
};

// The reference: every pixel clipped on its own, the ends ordered along the major axis,
// the minor step waiting at an exact tie. Returns the pixels on the screen, in order.
void reference_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, std::vector<Pixel>& out)
{
    out.clear();
    int32_t dx = x2 > x1 ? x2 - x1 : x1 - x2;
    int32_t dy = y2 > y1 ? y2 - y1 : y1 - y2;
    const bool steep = dy > dx;
    if (steep ? y1 > y2 : x1 > x2) {
        int32_t t = x1;
        x1 = x2;
        x2 = t;
        t = y1;
        y1 = y2;
        y2 = t;
    }
    int32_t major = steep ? dy : dx;
    int32_t minor = steep ? dx : dy;
    const int32_t step = steep ? (x2 >= x1 ? 1 : -1) : (y2 >= y1 ? 1 : -1);
    int32_t err = 2 * minor - major;
    int32_t x = x1, y = y1;
    for (int32_t i = 0; i <= major; ++i) {
        if (x >= 0 && x < screen_width && y >= 0 && y < screen_height) out.push_back({x, y});
        if (err > 0) {
            if (steep)
                x += step;
            else
                y += step;
            err -= 2 * major;
        }
        err += 2 * minor;
        if (steep)
            ++y;
        else
            ++x;
    }
}

struct Line {
    int16_t x1, y1, x2, y2;
};

// The kinds of line, drawn in turn: both ends on the screen; ends around it (crossing
// one edge, two, or passing by); one end on it; an end anywhere in the 16-bit range;
// ends on and next to the border; horizontal, vertical and diagonal lines and points.
Line random_line(std::mt19937_64& rng, uint64_t i)
{
    auto in = [&](int lo, int hi) { return int16_t(std::uniform_int_distribution<int>(lo, hi)(rng)); };
    auto on_x = [&] { return in(0, screen_width - 1); };
    auto on_y = [&] { return in(0, screen_height - 1); };
    auto near_x = [&] { return in(-screen_width, 2 * screen_width); };
    auto near_y = [&] { return in(-screen_height, 2 * screen_height); };
    auto border_x = [&] {
        static const int16_t xs[] = {-1, 0, 1, screen_width - 2, screen_width - 1, screen_width};
        return xs[in(0, 5)];
    };
    auto border_y = [&] {
        static const int16_t ys[] = {-1, 0, 1, screen_height - 2, screen_height - 1, screen_height};
        return ys[in(0, 5)];
    };
    switch (i % 8) {
    case 0:
    case 1: return {on_x(), on_y(), on_x(), on_y()};
    case 2:
    case 3: return {near_x(), near_y(), near_x(), near_y()};
    case 4: return {on_x(), on_y(), near_x(), near_y()};
    case 5:
        // An end far out makes the loop long: one such line in 64 of this kind.
        if ((i / 8) % 64 == 0) return {in(-32768, 32767), in(-32768, 32767), near_x(), near_y()};
        return {border_x(), border_y(), border_x(), border_y()};
    case 6: {
        const int16_t x = near_x(), y = near_y();
        const int16_t len = in(0, 700);
        switch (in(0, 4)) {
        case 0: return {x, y, int16_t(x + len), y};
        case 1: return {x, y, x, int16_t(y - len)};
        case 2: return {x, y, int16_t(x - len), int16_t(y + len)};
        case 3: return {x, y, int16_t(x + len), int16_t(y + len)};
        default: return {x, y, x, y};
        }
    }
    default: {
        // Slopes next to the ties: major extents with minor ones of half, a third, one.
        const int16_t x = on_x(), y = on_y();
        const int16_t major = in(1, 300);
        const int16_t minors[] = {int16_t(major / 2), int16_t((major + 1) / 2), int16_t(major / 3), 1,
                                  int16_t(major - 1)};
        const int16_t minor = minors[in(0, 4)];
        const int16_t sx = in(0, 1) ? 1 : -1, sy = in(0, 1) ? 1 : -1;
        return in(0, 1) ? Line{x, y, int16_t(x + sx * major), int16_t(y + sy * minor)}
                        : Line{x, y, int16_t(x + sx * minor), int16_t(y + sy * major)};
    }
    }
}

bool screen_is_blank()
{
    static const Framebuffer blank{};
    return std::memcmp(&screen_framebuffer, &blank, sizeof blank) == 0;
}

// Each line is drawn on a blank screen; the reference's pixels must carry its colour and
// are cleared again, after which the screen must be blank: a pixel that the line missed
// shows at once, one that it drew beyond the reference at the next check of the screen.
TEST(ScreenLine, SamePixelsAsThePlainLoopOnAMillionLines)
{
    int16_t driver = 0, mode = 0;
    graph_detect(driver, mode);
    graph_start(driver, mode, "");
    ASSERT_EQ(driver, graph_driver_vga);
    std::mt19937_64 rng(20261223);
    std::vector<Pixel> expected;
    constexpr uint64_t lines = 1000000, check_every = 512;
    uint64_t first_of_batch = 0;
    for (uint64_t i = 0; i < lines; ++i) {
        const Line l = random_line(rng, i);
        const uint8_t color = uint8_t(1 + i % 15);
        graph_set_color(color);
        graph_line(l.x1, l.y1, l.x2, l.y2);
        reference_line(l.x1, l.y1, l.x2, l.y2, expected);
        for (const Pixel& p : expected) {
            uint8_t& pixel = screen_framebuffer.pixels[p.y][p.x];
            ASSERT_EQ(pixel, color) << "line " << i << " (" << l.x1 << ", " << l.y1 << ") - (" << l.x2 << ", " << l.y2
                                    << ") misses pixel (" << p.x << ", " << p.y << ")";
            pixel = 0;
        }
        if ((i + 1) % check_every == 0 || i + 1 == lines) {
            ASSERT_TRUE(screen_is_blank()) << "a line among numbers " << first_of_batch << " to " << i
                                           << " drew a pixel that the plain loop does not";
            first_of_batch = i + 1;
        }
    }
    graph_close();
}

// Fans from a corner, the middle and a point next to an edge to every pixel of the screen
// (every 3rd in debug and sanitizer builds): all octants and every slope of the longest
// lines, where a fixed-point step would first drift off the exact one.
TEST(ScreenLine, SamePixelsAsThePlainLoopOnFansToEveryPixel)
{
#ifdef NDEBUG
    constexpr int stride = 1;
#else
    constexpr int stride = 3;
#endif
    int16_t driver = 0, mode = 0;
    graph_detect(driver, mode);
    graph_start(driver, mode, "");
    ASSERT_EQ(driver, graph_driver_vga);
    const Pixel origins[] = {{0, 0}, {screen_width - 1, screen_height - 1}, {319, 240}, {1, 478}};
    std::vector<Pixel> expected;
    uint64_t lines = 0;
    for (const Pixel& o : origins) {
        for (int32_t y = 0; y < screen_height; y += stride) {
            for (int32_t x = 0; x < screen_width; x += stride) {
                const uint8_t color = uint8_t(1 + lines++ % 15);
                graph_set_color(color);
                graph_line(int16_t(o.x), int16_t(o.y), int16_t(x), int16_t(y));
                reference_line(o.x, o.y, x, y, expected);
                for (const Pixel& p : expected) {
                    uint8_t& pixel = screen_framebuffer.pixels[p.y][p.x];
                    ASSERT_EQ(pixel, color) << "line (" << o.x << ", " << o.y << ") - (" << x << ", " << y
                                            << ") misses pixel (" << p.x << ", " << p.y << ")";
                    pixel = 0;
                }
            }
            ASSERT_TRUE(screen_is_blank()) << "a line from (" << o.x << ", " << o.y << ") to row " << y
                                           << " drew a pixel that the plain loop does not";
        }
    }
    graph_close();
}

}  // namespace
