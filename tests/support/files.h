// Scratch files of the tests and benchmarks, and reading a whole file back.
#pragma once

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

// A file name in the temporary directory ($TMPDIR or /tmp), unique to this process.
inline std::string temp_path(std::string_view name)
{
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/intersect_" + std::to_string(getpid()) + "_" + std::string(name);
}

// Everything readable from fd up to its end (a pipe: until every writer has closed it).
inline std::string read_to_end(int fd)
{
    std::string bytes;
    char chunk[4096];
    ssize_t n;
    while ((n = read(fd, chunk, sizeof chunk)) > 0) bytes.append(chunk, size_t(n));
    return bytes;
}

// The text's lines, without their line ends.
inline std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The whole file, or "<missing>".
inline std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<missing>";
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
