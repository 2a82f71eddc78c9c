// Scratch files of the tests and benchmarks, and reading a whole file back.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ftw.h>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace files_detail {

// The process's own folder of scratch files, made at the first temp_path and removed with
// everything in it when the process that made it ends (a forked child that exits leaves
// it alone). Folders a test made unreadable are opened up first, so that nothing is left.
inline std::string scratch_dir;
inline pid_t scratch_owner;

inline int open_up(const char* path, const struct stat* st, int type, FTW*)
{
    if (type == FTW_D || type == FTW_DNR) chmod(path, (st->st_mode & 07777) | S_IRWXU);
    return 0;
}

inline int remove_entry(const char* path, const struct stat*, int, FTW*)
{
    remove(path);
    return 0;
}

inline void remove_scratch_dir()
{
    if (getpid() != scratch_owner || scratch_dir.empty()) return;
    nftw(scratch_dir.c_str(), open_up, 16, FTW_PHYS);
    nftw(scratch_dir.c_str(), remove_entry, 16, FTW_PHYS | FTW_DEPTH);
}

}  // namespace files_detail

// The process's folder in the temporary directory ($TMPDIR or /tmp), removed at its end.
inline const std::string& temp_dir()
{
    using namespace files_detail;
    if (scratch_dir.empty()) {
        const char* base = std::getenv("TMPDIR");
        std::string pattern =
            std::string(base && *base ? base : "/tmp") + "/intersect_" + std::to_string(getpid()) + "_XXXXXX";
        if (!mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        scratch_dir = pattern;
        scratch_owner = getpid();
        std::atexit(remove_scratch_dir);
    }
    return scratch_dir;
}

// A file name in the process's scratch folder, unique to the process.
inline std::string temp_path(std::string_view name) { return temp_dir() + "/" + std::string(name); }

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

// Writes bytes as the whole file; false where it could not be written.
inline bool write_file(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    return bool(out.write(bytes.data(), std::streamsize(bytes.size())).flush());
}
