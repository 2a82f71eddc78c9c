// The viewer's command line on any arguments (the input split at its zero bytes): taken,
// or refused with status 2 and exactly one line on standard error in the programs' form,
// its control characters escaped; what is taken is complete (a format for OUT, a dpi in
// range) and every warning is one line too.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "app/plot_view_command_line.h"

namespace {

[[noreturn]] void fail(const char* why, const std::string& err)
{
    std::fprintf(stderr, "plot_view_take_command_line: %s\n%s", why, err.c_str());
    std::abort();
}

// Standard error as the function wrote it: a memory file put in its place for the call.
int take_with_standard_error(const std::vector<const char*>& argv, PlotViewCommandLine& line, std::string& err)
{
    static const int memory = memfd_create("stderr", 0);
    if (ftruncate(memory, 0) != 0 || lseek(memory, 0, SEEK_SET) != 0) std::abort();
    const int saved = dup(2);
    dup2(memory, 2);
    const int status = plot_view_take_command_line(int(argv.size()), argv.data(), line);
    dup2(saved, 2);
    close(saved);
    char chunk[4096];
    ssize_t n;
    lseek(memory, 0, SEEK_SET);
    while ((n = read(memory, chunk, sizeof chunk)) > 0) err.append(chunk, size_t(n));
    return status;
}

bool one_line(std::string_view line)
{
    for (size_t i = 0; i + 1 < line.size(); ++i)
        if (uint8_t(line[i]) < 0x20 || line[i] == 0x7f) return false;
    return !line.empty() && line.back() == '\n';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> words{"intersect-plot-view"};
    size_t start = 0;
    for (size_t zero; (zero = input.find('\0', start)) != std::string::npos && words.size() < 64; start = zero + 1)
        words.push_back(input.substr(start, zero - start));
    if (start < input.size() && words.size() < 64) words.push_back(input.substr(start));
    std::vector<const char*> argv;
    for (const std::string& word : words) argv.push_back(word.c_str());
    argv.push_back(nullptr);
    argv.pop_back();

    PlotViewCommandLine line;
    std::string err;
    const int status = take_with_standard_error(argv, line, err);
    const std::string_view head = "intersect-plot-view: ";
    std::string_view rest = err;
    size_t lines = 0;
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        if (end == std::string_view::npos) fail("a line without its end", err);
        if (rest.substr(0, head.size()) != head) fail("a line without the program's name", err);
        if (!one_line(rest.substr(0, end + 1))) fail("a control character in the line", err);
        if (status == 0 && rest.substr(head.size(), 9) != "warning: ")
            fail("taken, with a line that is no warning", err);
        rest.remove_prefix(end + 1);
        ++lines;
    }
    if (status == 2) {
        if (lines != 1) fail("refused without exactly one line", err);
        constexpr std::string_view see = " (see 'intersect-plot-view --help')\n";
        if (err.size() < see.size() || err.compare(err.size() - see.size(), see.size(), see) != 0)
            fail("refused without pointing at --help", err);
        return 0;
    }
    if (status != 0) fail("a status other than 0 and 2", err);
    if (line.help || line.version) return 0;
    if (!(line.dpi >= plot_view_lowest_dpi && line.dpi <= plot_view_highest_dpi)) fail("a dpi out of range", err);
    if (line.window && (line.info || !line.out.empty() || line.size)) fail("a window with more than PLOT", err);
    if (!line.info && !line.window && line.format == PlotViewFormat::none) fail("an OUT without a format", err);
    if (line.size < 0 || line.size > plot_view_largest_size) fail("a size out of range", err);
    return 0;
}
