// Makes the program's hicolor icons at build time from its own picture: the whole program
// runs on the in-memory screen, one key ends it, and at its exit the square round the
// crossing of the two lines is cut from the framebuffer and scaled to each size asked for.
//
//   make_icons DIR SIZE...            writes DIR/intersect-SIZExSIZE.png for each SIZE
//   make_icons --table SIZE FILE.cpp  writes the window's icon of that size as a table
//                                     (platform/screen/window/window_icon.h)
//
// Each icon pixel takes the brightest source pixel of its box, channel by channel, so the
// one-pixel lines, axes and ticks stay visible at the small sizes instead of fading into
// the black background as averaging would make them.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <png.h>

#include "app/driver.h"
#include "platform/screen/memory/memory_screen.h"
#include "platform/screen/screen.h"
#include "platform/system/fp_traps.h"

namespace {

// The square below the report: both lines, their crossing near its upper left, and the
// origin with both axes near its middle.
constexpr int crop_left = 110;
constexpr int crop_top = 60;
constexpr int crop_size = 256;
constexpr int max_icon_size = 512;
constexpr int max_sizes = 16;

struct IconJob {
    const char* dir;
    const char* table;  // the window icon's source file, in the --table form
    int sizes[max_sizes];
    int size_count;
    bool failed;
};

IconJob job;

png_byte rows[max_icon_size][max_icon_size * 3];

// The icon of the given size into rows.
void scale_icon(int size)
{
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            uint8_t r = 0, g = 0, b = 0;
            const int y0 = crop_top + y * crop_size / size, y1 = crop_top + ((y + 1) * crop_size + size - 1) / size;
            const int x0 = crop_left + x * crop_size / size, x1 = crop_left + ((x + 1) * crop_size + size - 1) / size;
            for (int sy = y0; sy < y1; ++sy) {
                for (int sx = x0; sx < x1; ++sx) {
                    const PaletteEntry& c = screen_palette[screen_framebuffer.pixels[sy][sx] & 15];
                    if (c.r > r) r = c.r;
                    if (c.g > g) g = c.g;
                    if (c.b > b) b = c.b;
                }
            }
            rows[y][x * 3] = r;
            rows[y][x * 3 + 1] = g;
            rows[y][x * 3 + 2] = b;
        }
    }
}

bool write_table(int size, const char* path)
{
    scale_icon(size);
    FILE* f = std::fopen(path, "w");
    if (!f) return false;
    std::fprintf(f,
                 "// Made by app/tools/make_icons.cpp from the program's picture; do not edit.\n"
                 "#include \"platform/screen/window/window_icon.h\"\n\nnamespace {\n\n"
                 "const uint8_t pixels[] = {\n");
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size * 3; ++x)
            std::fprintf(f, "%s%u,", x % 24 == 0 ? (x ? "\n    " : "    ") : " ", rows[y][x]);
        std::fprintf(f, "\n");
    }
    std::fprintf(f, "};\n\n}  // namespace\n\nconst WindowIcon window_icon = {%d, pixels};\n", size);
    return std::fclose(f) == 0;
}

bool write_icon(int size, const char* path)
{
    scale_icon(size);
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(size), png_uint_32(size), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < size; ++y) png_write_row(png, rows[y]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

// Runs at the program's exit, when the picture is complete.
void write_icons()
{
    const FpTrapsMasked masked;  // libpng's arithmetic is not the program's
    if (job.table) {
        if (!write_table(job.sizes[0], job.table)) {
            std::fprintf(stderr, "make_icons: cannot write %s\n", job.table);
            std::_Exit(1);
        }
        return;
    }
    for (int i = 0; i < job.size_count; ++i) {
        char path[4096];
        std::snprintf(path, sizeof path, "%s/intersect-%dx%d.png", job.dir, job.sizes[i], job.sizes[i]);
        if (!write_icon(job.sizes[i], path)) {
            std::fprintf(stderr, "make_icons: cannot write %s\n", path);
            job.failed = true;
        }
    }
    if (job.failed) std::_Exit(1);
}

[[noreturn]] void usage()
{
    std::fprintf(stderr,
                 "usage: make_icons DIR SIZE... (each SIZE from 1 to %d, at most %d)\n"
                 "       make_icons --table SIZE FILE.cpp\n",
                 max_icon_size, max_sizes);
    std::exit(64);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc - 2 > max_sizes) usage();
    const bool table = std::strcmp(argv[1], "--table") == 0;
    if (table && argc != 4) usage();
    if (table)
        job.table = argv[3];
    else
        job.dir = argv[1];
    for (int i = 2; i < (table ? 3 : argc); ++i) {
        char* end = nullptr;
        const long size = std::strtol(argv[i], &end, 10);
        if (end == argv[i] || *end != '\0' || size < 1 || size > max_icon_size) usage();
        job.sizes[job.size_count++] = int(size);
    }
    std::atexit(write_icons);
    memory_screen_script({MemoryKeyKind::key, 13});
    program_main();
}
