// The desktop icons read at every size from 16 to 256 pixels: a light sheet with a dark
// edge round it, two bold lines, green and red, along the two diagonals, crossing at a blue
// dot in the middle; the plot file's icon the same, its upper right corner cut away.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <png.h>
#include <string>
#include <vector>

namespace {

struct RgbaImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* at(int x, int y) const { return &rgba[size_t(y * width + x) * 4]; }
};

bool read_rgba(const std::string& path, RgbaImage& out)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGBA;
    out.width = int(image.width);
    out.height = int(image.height);
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr) != 0;
}

int luminance(const uint8_t* p) { return (299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000; }
bool greenish(const uint8_t* p) { return p[1] > p[0] + 80 && p[1] > p[2] + 60; }
bool reddish(const uint8_t* p) { return p[0] > p[1] + 80 && p[0] > p[2] + 80; }
bool bluish(const uint8_t* p) { return p[2] > p[0] + 80 && p[2] > p[1] + 80; }

TEST(Icons, EachSizeIsALightSheetWithTwoBoldCrossingLines)
{
    for (const bool file : {false, true}) {
        for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
            SCOPED_TRACE(std::string(file ? "file " : "program ") + std::to_string(size));
            RgbaImage icon;
            const std::string path = std::string(INTERSECT_ICON_DIR "/") +
                                     (file ? "application-vnd.hp-hpgl-" : "intersect-") + std::to_string(size) + "x" +
                                     std::to_string(size) + ".png";
            ASSERT_TRUE(read_rgba(path, icon)) << path;
            ASSERT_EQ(icon.width, size);
            ASSERT_EQ(icon.height, size);
            // Opaque but for the file icon's cut corner.
            EXPECT_EQ(icon.at(0, 0)[3], 255);
            EXPECT_EQ(icon.at(0, size - 1)[3], 255);
            EXPECT_EQ(icon.at(size - 1, size - 1)[3], 255);
            EXPECT_EQ(icon.at(size - 1, 0)[3], file ? 0 : 255);
            // Light as a whole, and dark round the edge, so that it stands out on a dark
            // title bar and on a white page alike.
            long light = 0, opaque = 0;
            int edge_dark = 0, edge = 0;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    const uint8_t* p = icon.at(x, y);
                    if (p[3] != 255) continue;
                    light += luminance(p);
                    ++opaque;
                    const bool on_edge = x == 0 || y == 0 || x == size - 1 || y == size - 1;
                    if (!on_edge) continue;
                    ++edge;
                    edge_dark += luminance(p) < 120;
                }
            EXPECT_GE(light / opaque, 170);
            EXPECT_GE(edge_dark, edge * 9 / 10);
            // The lines: green from lower left to upper right, red from upper left to lower
            // right, each a line of pixels in both of its quadrants and none in the other's;
            // blue where they cross.
            int green[4] = {}, red[4] = {};  // by quadrant: upper left, upper right, lower left, lower right
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    // Away from the crossing, where the lines' widths meet.
                    if (std::abs(2 * x + 1 - size) < size / 3 && std::abs(2 * y + 1 - size) < size / 3) continue;
                    const int quadrant = (y >= size / 2) * 2 + (x >= size / 2);
                    green[quadrant] += greenish(icon.at(x, y));
                    red[quadrant] += reddish(icon.at(x, y));
                }
            for (const int q : {1, 2}) {
                EXPECT_GE(green[q], size / 3) << q;
                EXPECT_EQ(red[q], 0) << q;
            }
            for (const int q : {0, 3}) {
                EXPECT_GE(red[q], size / 3) << q;
                EXPECT_EQ(green[q], 0) << q;
            }
            EXPECT_TRUE(bluish(icon.at(size / 2, size / 2)));
            EXPECT_TRUE(bluish(icon.at(size / 2 - 1, size / 2 - 1)));
        }
    }
}

}  // namespace
