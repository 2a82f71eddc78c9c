// The viewer's program tests' scratch directory, and two pictures of one drawing compared ink to ink: each made black
// on white, laid on each other by their ink's bounding boxes, and the ink of each that has no ink of the other within a
// reach of pixels counted.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/png_read.h"

// A fresh directory of the test's own, removed with everything in it at the end.
struct ScratchDir {
    std::string path;
    ScratchDir()
    {
        std::string pattern = temp_path("view_XXXXXX");
        path = mkdtemp(pattern.data()) ? pattern : "";
    }
    ~ScratchDir()
    {
        if (!path.empty()) std::filesystem::remove_all(path);
    }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    std::vector<std::string> files() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path)) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// A picture as ink: every pixel darker than near-white.
struct Ink {
    int width = 0, height = 0;
    std::vector<bool> at;
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // the ink's bounding box
};

inline Ink ink_of(const RgbImage& image)
{
    Ink ink;
    ink.width = image.width;
    ink.height = image.height;
    ink.at.resize(image.rgb.size());
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const uint32_t rgb = image.rgb[size_t(y) * image.width + x];
            const bool dark = (rgb >> 16 & 0xFF) < 250 || (rgb >> 8 & 0xFF) < 250 || (rgb & 0xFF) < 250;
            ink.at[size_t(y) * image.width + x] = dark;
            if (dark) {
                ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
            }
        }
    return ink;
}

inline std::string box_of(const Ink& ink)
{
    char text[80];
    std::snprintf(text, sizeof text, "(%d,%d)-(%d,%d)", ink.left, ink.top, ink.right, ink.bottom);
    return text;
}

// The ink of a that has no ink of b within reach pixels, the two laid on each other by the
// top-left corners of their bounding boxes.
inline int strays(const Ink& a, const Ink& b, int reach)
{
    int count = 0;
    for (int y = a.top; y <= a.bottom; ++y)
        for (int x = a.left; x <= a.right; ++x) {
            if (!a.at[size_t(y) * a.width + x]) continue;
            bool near = false;
            for (int dy = -reach; dy <= reach && !near; ++dy)
                for (int dx = -reach; dx <= reach && !near; ++dx) {
                    const int bx = x - a.left + b.left + dx, by = y - a.top + b.top + dy;
                    near = bx >= 0 && by >= 0 && bx < b.width && by < b.height && b.at[size_t(by) * b.width + bx];
                }
            if (!near) ++count;
        }
    return count;
}
