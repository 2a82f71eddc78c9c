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

// The raster drawn by sub-bands from a queue is the raster drawn straight, bit for bit,
// however the band is cut and however often the queue is flushed: the segments crossing
// many sub-bands, the pens changing width and colour between them, blends over blends.
TEST(PngParts, SubBandsAndQueueFlushesLeaveEveryPixelAsDrawnStraight)
{
    std::string stream = "IN;NP8;PC1,255,0,0;PC2,0,128,255;PC3,250,250,0;SP1;PW0.3;";
    uint32_t seed = 12345;
    const auto next = [&seed](uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % range;
    };
    const char* widths[] = {"0.1", "0.35", "1", "3", "12"};  // a faint pen to a solid body of many rows
    for (int i = 0; i < 400; ++i) {
        if (i % 10 == 0) stream += "SP" + std::to_string(1 + next(8)) + ";PW" + widths[next(5)] + ";";
        const uint32_t x = next(10000), y = next(7500);
        // Short moves, and every twentieth a long one across the sheet.
        const uint32_t reach = i % 20 == 0 ? 8000 : 600;
        stream += "PU" + std::to_string(x) + "," + std::to_string(y) + ";PD" +
                  std::to_string(int(x) + int(next(reach)) - int(reach / 2)) + "," +
                  std::to_string(int(y) + int(next(reach)) - int(reach / 2)) + ";";
    }
    stream += "PU;SP0;";
    PlotDrawing drawing;
    std::string error;
    ASSERT_TRUE(read_plot_stream(stream, drawing, error)) << error;
    PlotPage page;
    plot_page_of(drawing, page);
    for (const double dpi : {50.0, 97.3}) {
        SCOPED_TRACE(dpi);
        int width, height;
        plot_image_size(page, dpi, width, height);
        const size_t row_bytes = size_t(width) * 3;
        std::vector<uint32_t> straight(size_t(width) * size_t(height));
        ASSERT_TRUE(
            draw_plot_part_within(drawing, page, dpi, 0, 0, width, height, {size_t(64) << 20, 0, 0}, straight.data()));
        struct Cut {
            const char* name;
            RasterLimits limits;
        } cuts[] = {
            {"sub-bands of a row, a segment a flush", {size_t(64) << 20, 1, 1}},
            {"sub-bands of 7 rows, three segments a flush", {size_t(64) << 20, 7 * row_bytes, 3 * 150}},
            {"bands of 40 rows, sub-bands of 5", {40 * row_bytes, 5 * row_bytes, size_t(1) << 20}},
            {"sub-bands of 13 rows, a queue for the whole drawing",
             {size_t(64) << 20, 13 * row_bytes, size_t(64) << 20}},
        };
        for (const Cut& cut : cuts) {
            SCOPED_TRACE(cut.name);
            std::vector<uint32_t> queued(straight.size(), 0xdeadbeef);
            ASSERT_TRUE(draw_plot_part_within(drawing, page, dpi, 0, 0, width, height, cut.limits, queued.data()));
            size_t differing = 0;
            for (size_t i = 0; i < queued.size(); ++i) differing += queued[i] != straight[i];
            EXPECT_EQ(differing, 0u);
        }
        // A part of the sheet cut the same ways.
        const int left = width / 5, top = height / 3, part_width = width / 2, part_height = height / 2;
        std::vector<uint32_t> part(size_t(part_width) * size_t(part_height));
        ASSERT_TRUE(draw_plot_part_within(drawing, page, dpi, left, top, part_width, part_height,
                                          {size_t(64) << 20, 3 * row_bytes, 1000}, part.data()));
        size_t differing = 0;
        for (int y = 0; y < part_height; ++y)
            for (int x = 0; x < part_width; ++x)
                differing += part[size_t(y) * size_t(part_width) + size_t(x)] !=
                             straight[size_t(top + y) * size_t(width) + size_t(left + x)];
        EXPECT_EQ(differing, 0u);
    }
}

}  // namespace
