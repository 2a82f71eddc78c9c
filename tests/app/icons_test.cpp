// The desktop icons are the program's own picture: the square round the crossing cut from
// the golden screen picture, at 256 pixels one to one, and at each smaller size every
// pixel the brightest of its box, so that no line of the picture is lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <png.h>
#include <string>
#include <vector>

namespace {

struct RgbImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

bool read_rgb(const std::string& path, RgbImage& out)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    out.width = int(image.width);
    out.height = int(image.height);
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) != 0;
}

constexpr int crop_left = 110, crop_top = 60, crop_size = 256;

TEST(Icons, EachSizeIsTheBrightestOfItsBoxInTheProgramsPicture)
{
    RgbImage screen;
    ASSERT_TRUE(read_rgb(INTERSECT_SOURCE_DIR_PATH "/tests/golden/intersect.png", screen));
    ASSERT_EQ(screen.width, 640);
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        RgbImage icon;
        const std::string path =
            std::string(INTERSECT_ICON_DIR "/intersect-") + std::to_string(size) + "x" + std::to_string(size) + ".png";
        ASSERT_TRUE(read_rgb(path, icon)) << path;
        ASSERT_EQ(icon.width, size);
        ASSERT_EQ(icon.height, size);
        int lit = 0, mismatches = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                for (int c = 0; c < 3; ++c) {
                    uint8_t brightest = 0;
                    for (int sy = y * crop_size / size; sy * size < (y + 1) * crop_size; ++sy)
                        for (int sx = x * crop_size / size; sx * size < (x + 1) * crop_size; ++sx)
                            brightest = std::max(
                                brightest, screen.rgb[size_t((crop_top + sy) * screen.width + crop_left + sx) * 3 + c]);
                    const uint8_t got = icon.rgb[size_t(y * size + x) * 3 + c];
                    if (got != brightest) ++mismatches;
                    if (got != 0) ++lit;
                }
            }
        }
        EXPECT_EQ(mismatches, 0);
        // Both lines and both axes cross the square: at least four lit pixels a row.
        EXPECT_GE(lit, 4 * size);
    }
}

}  // namespace
