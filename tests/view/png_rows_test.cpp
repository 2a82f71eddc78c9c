// What the window shows is the PNG's pixels: any part of the sheet that draw_plot_part
// draws is the same part of the PNG that write_plot_png writes at that scale, bit for bit,
// wherever the part's edges cut the drawing and however the PNG's bands fall.
#include <gtest/gtest.h>

#include <cstdint>
#include <png.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "tests/support/files.h"
#include "view/png_writer.h"

namespace {

struct Sheet {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;  // 0x00RRGGBB
};

bool png_of(const PlotDrawing& drawing, const PlotPage& page, double dpi, Sheet& sheet)
{
    const int fd = memfd_create("plot-png", MFD_CLOEXEC);
    std::string error;
    if (fd < 0 || !write_plot_png(drawing, page, dpi, fd, error)) return false;
    std::string bytes(size_t(lseek(fd, 0, SEEK_END)), '\0');
    const bool read_back = pread(fd, bytes.data(), bytes.size(), 0) == ssize_t(bytes.size());
    close(fd);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!read_back || !png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
    image.format = PNG_FORMAT_BGRA;  // the bytes of 0xAARRGGBB on a little-endian machine
    sheet.width = int(image.width);
    sheet.height = int(image.height);
    std::vector<uint8_t> bgra(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bgra.data(), 0, nullptr)) return false;
    sheet.rgb.resize(size_t(sheet.width) * size_t(sheet.height));
    for (size_t i = 0; i < sheet.rgb.size(); ++i)
        sheet.rgb[i] = uint32_t(bgra[4 * i + 2]) << 16 | uint32_t(bgra[4 * i + 1]) << 8 | bgra[4 * i];
    return true;
}

TEST(PngParts, EveryPartIsThePngsPixelsThere)
{
    PlotDrawing drawing;
    std::string error;
    ASSERT_TRUE(
        read_plot_stream(read_file(INTERSECT_SOURCE_DIR_PATH "/tests/golden/intersect-plot-o0.plt"), drawing, error))
        << error;
    PlotPage page;
    plot_page_of(drawing, page);
    // A scale the window's fit gives, and one where the PNG takes several bands.
    for (const double dpi : {141.56068762276499, 400.39408866995086}) {
        SCOPED_TRACE(dpi);
        Sheet png;
        ASSERT_TRUE(png_of(drawing, page, dpi, png));
        int width, height;
        plot_image_size(page, dpi, width, height);
        ASSERT_EQ(width, png.width);
        ASSERT_EQ(height, png.height);
        struct Part {
            int left, top, width, height;
        } parts[] = {
            {0, 0, 1, 1},
            {width / 3, height / 4, 500, 400},  // cut across the lines on every side
            {31, 59, width / 2, height / 2},
            {width - 7, height - 300, 7, 300},  // the right and bottom edges
            {0, height / 2, width, 3},
            {width / 2, 0, 1, height},
        };
        for (const Part& p : parts) {
            SCOPED_TRACE(std::to_string(p.left) + "," + std::to_string(p.top));
            std::vector<uint32_t> pixels(size_t(p.width) * size_t(p.height), 0xdeadbeef);
            ASSERT_TRUE(draw_plot_part(drawing, page, dpi, p.left, p.top, p.width, p.height, pixels.data()));
            size_t differing = 0;
            for (int y = 0; y < p.height; ++y)
                for (int x = 0; x < p.width; ++x)
                    differing += (pixels[size_t(y) * size_t(p.width) + size_t(x)] & 0xffffff) !=
                                 png.rgb[size_t(p.top + y) * size_t(png.width) + size_t(p.left + x)];
            EXPECT_EQ(differing, 0u);
        }
        // A part not inside the sheet is refused, nothing written.
        uint32_t pixel = 0xdeadbeef;
        for (const Part& p : {Part{-1, 0, 1, 1}, Part{0, -1, 1, 1}, Part{width, 0, 1, 1}, Part{0, height, 1, 1},
                              Part{0, 0, 0, 1}, Part{width - 1, 0, 2, 1}})
            EXPECT_FALSE(draw_plot_part(drawing, page, dpi, p.left, p.top, p.width, p.height, &pixel));
        EXPECT_EQ(pixel, 0xdeadbeefu);
    }
}

}  // namespace
