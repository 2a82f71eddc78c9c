// Reading a palette PNG back with libpng, for the tests: indices one byte a pixel.
#pragma once

#include <cstdint>
#include <cstdio>
#include <png.h>
#include <string>
#include <vector>

// Decodes PNG files into memory in two ways: read_png keeps the file's palette and indices apart,
// while read_png_rgb has libpng convert the pixels to colours. Both return false when the file
// cannot be opened or decoded, and both store pixel (x, y) at y * width + x.
struct PngImage {
    png_uint_32 width = 0, height = 0;
    int bit_depth = 0, color_type = 0;
    std::vector<png_color> palette;
    std::vector<uint8_t> indices;  // one byte a pixel
};

inline bool read_png(const std::string& path, PngImage& image)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // An error in the libpng calls below jumps back here; image may then be partly filled.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    // Asked before the update below, so bit_depth stays the file's own, say 4, though indices take
    // a byte each.
    png_get_IHDR(png, info, &image.width, &image.height, &image.bit_depth, &image.color_type, nullptr, nullptr,
                 nullptr);
    png_colorp palette = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &palette, &count);
    // Copied, since libpng owns the entries and frees them with info; without a palette the count
    // stays 0.
    image.palette.assign(palette, palette + count);
    png_set_packing(png);  // indices unpacked to a byte each
    png_read_update_info(png, info);
    image.indices.resize(size_t(image.width) * image.height);
    for (png_uint_32 y = 0; y < image.height; ++y) png_read_row(png, &image.indices[y * image.width], nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return true;
}

// Any PNG as 0xRRGGBB, row by row (a screenshot).
struct RgbImage {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;
};

inline bool read_png_rgb(const std::string& path, RgbImage& image)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
    png.format = PNG_FORMAT_RGB;
    // The size follows from the format, which must be set first: three bytes a pixel, rows
    // unpadded.
    std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr)) {
        png_image_free(&png);
        return false;
    }
    image.width = int(png.width);
    image.height = int(png.height);
    image.rgb.resize(size_t(image.width) * size_t(image.height));
    for (size_t i = 0; i < image.rgb.size(); ++i)
        image.rgb[i] = uint32_t(bytes[3 * i]) << 16 | uint32_t(bytes[3 * i + 1]) << 8 | bytes[3 * i + 2];
    return true;
}
