// The framebuffer PNG read back with libpng: the same indices and palette.
#include <cstdio>
#include <gtest/gtest.h>
#include <png.h>
#include <string>
#include <vector>

#include "platform/screen/png_image.h"
#include "tests/support/child_process.h"
#include "tests/support/png_read.h"

namespace {

TEST(Png, RoundTripKeepsIndicesAndPalette)
{
    static Framebuffer fb;
    for (int y = 0; y < screen_height; ++y)
        for (int x = 0; x < screen_width; ++x) fb.pixels[y][x] = uint8_t((x * 7 + y * 3 + x / 5) % 16);
    fb.pixels[0][0] = 15;
    fb.pixels[479][639] = 1;
    const std::string path = temp_path("round.png");
    ASSERT_TRUE(framebuffer_write_png(fb, path.c_str()));
    PngImage image;
    ASSERT_TRUE(read_png(path, image));
    EXPECT_EQ(image.width, 640u);
    EXPECT_EQ(image.height, 480u);
    EXPECT_EQ(image.bit_depth, 4);
    EXPECT_EQ(image.color_type, PNG_COLOR_TYPE_PALETTE);
    ASSERT_EQ(image.palette.size(), 16u);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(image.palette[size_t(i)].red, screen_palette[i].r) << i;
        EXPECT_EQ(image.palette[size_t(i)].green, screen_palette[i].g) << i;
        EXPECT_EQ(image.palette[size_t(i)].blue, screen_palette[i].b) << i;
    }
    size_t wrong = 0;
    for (int y = 0; y < screen_height; ++y)
        for (int x = 0; x < screen_width; ++x) wrong += image.indices[size_t(y * 640 + x)] != fb.pixels[y][x];
    EXPECT_EQ(wrong, 0u);

    // The same picture gives the same bytes.
    const std::string again = temp_path("again.png");
    ASSERT_TRUE(framebuffer_write_png(fb, again.c_str()));
    EXPECT_EQ(read_file(path), read_file(again));
    std::remove(path.c_str());
    std::remove(again.c_str());
}

TEST(Png, UnwritablePathFails)
{
    static Framebuffer fb;
    EXPECT_FALSE(framebuffer_write_png(fb, "/nonexistent-dir/x.png"));
}

// A full disk: a blank picture fits the stdio buffer, so only the final close meets it; a
// noisy one (150 KB that do not compress) meets it on the way, in libpng's writes.
TEST(Png, FullDiskFails)
{
    static Framebuffer blank, noisy;
    uint32_t seed = 1;
    for (int y = 0; y < screen_height; ++y)
        for (int x = 0; x < screen_width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            noisy.pixels[y][x] = uint8_t(seed >> 28);
        }
    EXPECT_FALSE(framebuffer_write_png(blank, "/dev/full")) << "the final close";
    EXPECT_FALSE(framebuffer_write_png(noisy, "/dev/full")) << "a write on the way";
}

}  // namespace
