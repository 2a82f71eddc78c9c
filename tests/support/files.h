// Scratch files of the tests and benchmarks, and reading a whole file back.
#pragma once

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <unistd.h>

// A file name in the temporary directory ($TMPDIR or /tmp), unique to this process.
inline std::string temp_path(std::string_view name)
{
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/intersect_" + std::to_string(getpid()) + "_" +
           std::string(name);
}

// The whole file, or "<missing>".
inline std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<missing>";
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
