// A fresh directory of a test's own, removed with everything in it at the end.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"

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
    // The names in it, hidden ones too, in order.
    std::vector<std::string> files() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path)) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
};
