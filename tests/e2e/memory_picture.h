// The picture that a program's window must show: the in-memory screen's of the same
// program, drawn by the test harness.
#pragma once

#include <string>

#include "tests/support/child_process.h"
#include "tests/support/png_read.h"
#include "tests/support/run_process.h"

using Picture = RgbImage;

// The harness's picture as 0xRRGGBB; empty when the harness failed.
inline Picture memory_picture(const std::string& harness, const std::string& input = {})
{
    const std::string png = temp_path("memory_picture.png");
    Picture picture;
    if (run_process(harness, {"--png", png, "--key", "13"}, input).status != 0) return picture;
    PngImage image;
    if (!read_png(png, image)) return picture;
    picture.width = int(image.width);
    picture.height = int(image.height);
    for (const uint8_t i : image.indices) {
        const png_color c = image.palette.at(i);
        picture.rgb.push_back(uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | c.blue);
    }
    return picture;
}
