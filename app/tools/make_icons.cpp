// Makes the hicolor icons at build time, drawn anew at each size so that they read from 16
// to 256 pixels: a light sheet with a dark edge, and on it two bold lines, green and red,
// crossing at a blue dot, the program's picture in a few strokes. The plot file's icon is
// the same sheet with its upper right corner folded down.
//
//   make_icons DIR SIZE...             writes DIR/intersect-SIZExSIZE.png and
//                                      DIR/application-vnd.hp-hpgl-SIZExSIZE.png
//   make_icons --table SIZE FILE.cpp   writes the window's icon of that size as a table
//                                      (platform/screen/window/window_icon.h)
//   make_icons --view-table SIZE FILE.cpp   the same for the viewer's window
//                                      (view/window_view.h)
//
// Each pixel is the mean of 4 x 4 samples; each stroke is at least two pixels wide.
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <png.h>

namespace {

constexpr int max_icon_size = 512;
constexpr int max_sizes = 16;
constexpr int samples = 4;  // a side, per pixel

struct Rgba {
    uint8_t r, g, b, a;
};

constexpr Rgba sheet_colour{0xf6, 0xf6, 0xf0, 0xff};
constexpr Rgba edge_colour{0x55, 0x5b, 0x66, 0xff};
constexpr Rgba fold_colour{0xc8, 0xcc, 0xd4, 0xff};
constexpr Rgba first_line_colour{0x10, 0xa0, 0x30, 0xff};   // green
constexpr Rgba second_line_colour{0xe0, 0x20, 0x20, 0xff};  // red
constexpr Rgba crossing_colour{0x20, 0x40, 0xd0, 0xff};     // blue
constexpr Rgba nothing{0, 0, 0, 0};

struct Point {
    double x, y;  // 0 to 1 across the icon, y down
};

// The lines' ends, crossing at (0.5, 0.5).
constexpr Point first_line[2] = {{0.17, 0.78}, {0.83, 0.22}};
constexpr Point second_line[2] = {{0.17, 0.28}, {0.83, 0.72}};
constexpr double fold = 0.24;  // the folded corner's side, of the file icon

png_byte rows[max_icon_size][max_icon_size * 4];

double distance_to_segment(Point p, Point a, Point b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy);
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    const double ex = p.x - (a.x + t * dx), ey = p.y - (a.y + t * dy);
    return __builtin_sqrt(ex * ex + ey * ey);
}

// The colour at a point of the icon (coordinates 0 to 1), the pixel's size given.
Rgba colour_at(Point p, double pixel, bool file)
{
    const double edge = pixel > 1.0 / 24 ? pixel : 1.0 / 24;  // at least a pixel
    const double half_width = (pixel * 2 > 0.09 ? pixel * 2 : 0.09) / 2;
    // The file icon's corner: above the fold's diagonal nothing, below it the back of the
    // folded paper, a triangle with the sheet's edge round it.
    if (file && p.x - p.y > 1 - fold) return nothing;
    if (file && p.x > 1 - fold && p.y < fold) {
        const bool inside = p.x > 1 - fold + edge && p.y < fold - edge && (p.x - p.y) < 1 - fold - edge * 1.5;
        return inside ? fold_colour : edge_colour;
    }
    if (p.x < edge || p.y < edge || p.x > 1 - edge || p.y > 1 - edge) return edge_colour;
    const double cx = p.x - 0.5, cy = p.y - 0.5;
    if (cx * cx + cy * cy < half_width * half_width * 2.5) return crossing_colour;
    if (distance_to_segment(p, second_line[0], second_line[1]) < half_width) return second_line_colour;
    if (distance_to_segment(p, first_line[0], first_line[1]) < half_width) return first_line_colour;
    return sheet_colour;
}

// The icon of the given size into rows, RGBA.
void draw_icon(int size, bool file)
{
    const double pixel = 1.0 / size;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            unsigned r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < samples; ++sy)
                for (int sx = 0; sx < samples; ++sx) {
                    const Point p{(x + (sx + 0.5) / samples) * pixel, (y + (sy + 0.5) / samples) * pixel};
                    const Rgba c = colour_at(p, pixel, file);
                    // Colour weighted by coverage, so that a half-covered edge keeps its colour.
                    r += c.r * c.a;
                    g += c.g * c.a;
                    b += c.b * c.a;
                    a += c.a;
                }
            png_byte* at = &rows[y][x * 4];
            at[0] = png_byte(a ? (r + a / 2) / a : 0);
            at[1] = png_byte(a ? (g + a / 2) / a : 0);
            at[2] = png_byte(a ? (b + a / 2) / a : 0);
            at[3] = png_byte((a + samples * samples / 2) / (samples * samples));
        }
}

bool write_table(int size, const char* path, bool view)
{
    draw_icon(size, false);
    FILE* f = std::fopen(path, "w");
    if (!f) return false;
    std::fprintf(f,
                 "// Made by app/tools/make_icons.cpp; do not edit.\n#include \"%s\"\n\nnamespace {\n\n"
                 "const uint8_t pixels[] = {\n",
                 view ? "view/window_view.h" : "platform/screen/window/window_icon.h");
    // The program's icon fills its square: RGB alone.
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size * 3; ++x)
            std::fprintf(f, "%s%u,", x % 24 == 0 ? (x ? "\n    " : "    ") : " ", rows[y][x / 3 * 4 + x % 3]);
        std::fprintf(f, "\n");
    }
    std::fprintf(f, "};\n\n}  // namespace\n\nconst %s = {%d, pixels};\n",
                 view ? "WindowViewIcon window_view_icon" : "WindowIcon window_icon", size);
    return std::fclose(f) == 0;
}

bool write_icon(int size, bool file, const char* path)
{
    draw_icon(size, file);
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
    png_set_IHDR(png, info, png_uint_32(size), png_uint_32(size), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < size; ++y) png_write_row(png, rows[y]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

[[noreturn]] void usage()
{
    std::fprintf(stderr,
                 "usage: make_icons DIR SIZE... (each SIZE from 1 to %d, at most %d)\n"
                 "       make_icons --table SIZE FILE.cpp\n"
                 "       make_icons --view-table SIZE FILE.cpp\n",
                 max_icon_size, max_sizes);
    std::exit(64);
}

int size_of(const char* text)
{
    char* end = nullptr;
    const long size = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || size < 1 || size > max_icon_size) usage();
    return int(size);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc - 2 > max_sizes) usage();
    const bool table = std::strcmp(argv[1], "--table") == 0, view_table = std::strcmp(argv[1], "--view-table") == 0;
    if (table || view_table) {
        if (argc != 4) usage();
        if (write_table(size_of(argv[2]), argv[3], view_table)) return 0;
        std::fprintf(stderr, "make_icons: cannot write %s\n", argv[3]);
        return 1;
    }
    int sizes[max_sizes];
    for (int i = 2; i < argc; ++i) sizes[i - 2] = size_of(argv[i]);
    bool failed = false;
    for (int i = 0; i < argc - 2; ++i)
        for (const bool file : {false, true}) {
            char path[4096];
            std::snprintf(path, sizeof path, "%s/%s-%dx%d.png", argv[1], file ? "application-vnd.hp-hpgl" : "intersect",
                          sizes[i], sizes[i]);
            if (!write_icon(sizes[i], file, path)) {
                std::fprintf(stderr, "make_icons: cannot write %s\n", path);
                failed = true;
            }
        }
    return failed ? 1 : 0;
}
