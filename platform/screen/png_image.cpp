// The framebuffer as a 4-bit palette PNG. No time stamp or text chunk is written, so the
// same picture always gives the same file.
#include "platform/screen/png_image.h"

#include <csetjmp>
#include <cstdio>
#include <png.h>

#include "platform/system/fp_traps.h"

bool framebuffer_write_png(const Framebuffer& fb, const char* path)
{
    // libpng and stdio are not our arithmetic: their faults must not stop the program.
    const FpTrapsMasked masked;
    FILE* f = std::fopen(path, "wb");
    if (!f) {
        std::fprintf(stderr, "cannot write %s\n", path);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        std::fprintf(stderr, "cannot write %s\n", path);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, screen_width, screen_height, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[16];
    for (int i = 0; i < 16; ++i) palette[i] = {screen_palette[i].r, screen_palette[i].g, screen_palette[i].b};
    png_set_PLTE(png, info, palette, 16);
    png_write_info(png, info);
    static png_byte row[screen_width / 2];  // two pixels a byte, the left one in the high nibble
    for (int y = 0; y < screen_height; ++y) {
        for (int x = 0; x < screen_width; x += 2)
            row[x / 2] = png_byte((fb.pixels[y][x] & 15) << 4 | (fb.pixels[y][x + 1] & 15));
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    if (std::fclose(f) != 0) {
        std::fprintf(stderr, "cannot write %s\n", path);
        return false;
    }
    return true;
}
