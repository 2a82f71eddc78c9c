// The framebuffer PNG read back with libpng: the same indices and palette.
#include <cstdio>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include <png.h>

#include "platform/png_image.h"
#include "tests/platform/child_process.h"

namespace {

// What read_png brings back, in storage of its own, so it outlives the libpng structures that are
// destroyed before the function returns.
struct PngImage {
    png_uint_32 width = 0, height = 0;
    int bit_depth = 0, color_type = 0;
    std::vector<png_color> palette;
    std::vector<uint8_t> indices; // one byte a pixel
};

bool read_png(const std::string& path, PngImage& image)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // With no error handlers given, libpng reports a failure by jumping back here, from any call
    // below. This branch then releases both structures and the file, and the caller sees false.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    // Read before the unpacking is asked for, so bit_depth is the depth stored in the file (4 in
    // the test below), not the 8 of the unpacked rows.
    png_get_IHDR(png, info, &image.width, &image.height, &image.bit_depth, &image.color_type, nullptr,
                 nullptr, nullptr);
    png_colorp palette = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &palette, &count);
    // Copied because the pointer refers to memory that goes away with info.
    image.palette.assign(palette, palette + count);
    png_set_packing(png); // indices unpacked to a byte each
    // Puts the packing into effect before the first row is read. Each row then takes width bytes,
    // which the sizing of indices relies on: 640 * 480 = 307200.
    png_read_update_info(png, info);
    image.indices.resize(size_t(image.width) * image.height);
    for (png_uint_32 y = 0; y < image.height; ++y) png_read_row(png, &image.indices[y * image.width], nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return true;
}

TEST(Png, RoundTripKeepsIndicesAndPalette)
{
    static Framebuffer fb;
    for (int y = 0; y < screen_height; ++y)
        for (int x = 0; x < screen_width; ++x) fb.pixels[y][x] = uint8_t((x * 7 + y * 3 + x / 5) % 16);
    // The formula gives 0 in this corner and (4473 + 1437 + 127) % 16 = 5 in the opposite one.
    // Other values there make a flipped or shifted picture show at the ends.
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
    // Counted, so that a broken picture gives one failure with its extent and not one for each
    // pixel.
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

} // namespace
