// intersect-plot-view on Windows: draws an HP-GL/2 plot of intersect-plot as PDF or SVG at
// true size on A4, or tells what plotting it takes (--info). PNG, the window and --paper
// need libraries that MinGW lacks here: they are refused with one line.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cerrno>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "app/plot_view_command_line.h"
#include "platform/system/runtime.h"
#include "platform/system/write_all.h"
#include "view/pdf_writer.h"
#include "view/plot_info.h"
#include "view/plot_page.h"
#include "view/plot_stream.h"
#include "view/svg_writer.h"

#ifndef INTERSECT_VERSION
#error "INTERSECT_VERSION is the project's version, given by the build"
#endif

namespace {

// 256 MiB: size_t(256) << 20 is 268435456 bytes. A plot of exactly that size is still read; one
// byte more is refused.
constexpr size_t largest_plot = size_t(256) << 20;

constexpr std::string_view usage =
    "Usage: intersect-plot-view [--format F] PLOT OUT\r\n"
    "       intersect-plot-view --info PLOT\r\n"
    "       intersect-plot-view --help | --version\r\n"
    "\r\n"
    "Draws the HP-GL/2 plot PLOT (written by intersect-plot; - reads standard input) as\r\n"
    "a pen plotter draws it: at true size (1 plotter unit = 0.025 mm) in the middle of\r\n"
    "an A4 sheet, each pen in the screen's colour of its number, in the widths that PW\r\n"
    "sets, the labels in a stroke font. OUT's extension (in any case) picks the format:\r\n"
    "  .pdf   a PDF page, the labels' text searchable and copyable\r\n"
    "  .svg   an SVG document, the labels' text searchable and copyable\r\n"
    "OUT is written whole or not at all: through a temporary file beside it, removed\r\n"
    "again when the writing fails or Ctrl+C ends the program. A device (NUL, COM1)\r\n"
    "or a pipe as OUT is written into. An OUT of - writes to\r\n"
    "standard output; then --format says the format. PNG, the window and --paper are\r\n"
    "the Linux build's alone.\r\n"
    "\r\n"
    "  --format F, --format=F  pdf or svg, whatever OUT's extension\r\n"
    "  --info PLOT             the pens used, pen-down length per pen, pen-up travel,\r\n"
    "                          labels and the estimated plotting time\r\n"
    "  --                      the arguments after it are PLOT and OUT, even with a -\r\n"
    "\r\n"
    "Exit status: 0 done, 1 PLOT unreadable or not a complete plot, or OUT not\r\n"
    "written, 2 a wrong command line.\r\n";

// The adjacent literals join into one string, so INTERSECT_VERSION has to be defined as a quoted
// string literal.
constexpr std::string_view version =
    "intersect-plot-view " INTERSECT_VERSION
    "\r\n"
    "Copyright (c) 2026 The intersect authors\r\n"
    "License: MIT <https://opensource.org/licenses/MIT>\r\n"
    "The label font: the Hershey Fonts, originally created by Dr. A. V. Hershey while\r\n"
    "working at the U. S. National Bureau of Standards.\r\n";

// The temporary file being written, for the console's handler (on a thread of its own) to
// remove; the lock keeps the handler from removing it while it becomes OUT.
struct ViewerState {
    CRITICAL_SECTION lock;
    // Holds the name of a file to delete just while temporary_made is true; otherwise it may be
    // empty or left over from a file already moved or removed.
    std::wstring temporary;
    bool temporary_made;
};

// Static storage starts temporary_made as false, so a removal before a file is made does nothing.
// The lock is not usable until main has initialised it.
ViewerState viewer;

// Clearing the flag makes a second call harmless, so the ordinary end, the failure paths and the
// out-of-memory path can all call this without knowing whether a file is there.
void remove_temporary()
{
    EnterCriticalSection(&viewer.lock);
    if (viewer.temporary_made) DeleteFileW(viewer.temporary.c_str());
    viewer.temporary_made = false;
    LeaveCriticalSection(&viewer.lock);
}

void on_terminating_signal(int sig)
{
    // The lock is kept: the main thread makes no file after this.
    EnterCriticalSection(&viewer.lock);
    // The main thread may still have this file open and be writing it. The delete works all the
    // same because make_temporary opens it with FILE_SHARE_DELETE.
    if (viewer.temporary_made) DeleteFileW(viewer.temporary.c_str());
    viewer.temporary_made = false;
    runtime_end_by_signal(sig);
}

// Gives back the exit status 1, so a caller can report and leave in one statement: return
// fail({...}).
int fail(std::initializer_list<std::string_view> parts)
{
    plot_view_say(parts);
    return 1;
}

std::string_view shown_name(std::string_view name) { return name == "-" ? "standard input" : name; }

// Called twice in the usual Win32 way: the first call measures, the second fills. The length is
// given, so no terminator is counted. An empty or unconvertible name gives n = 0 and an empty
// string.
std::wstring wide(const std::string& utf8)
{
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring text(size_t(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), text.data(), n);
    return text;
}

std::string utf8(const wchar_t* text)
{
    // The length -1 makes the count include the terminator: for "abc" n is 4 and the string gets 3
    // characters. The second call then writes its zero onto the string's own terminator.
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string bytes(size_t(n > 1 ? n - 1 : 0), '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes.data(), n, nullptr, nullptr);
    return bytes;
}

// Appends the whole input to bytes and returns true only if its end was reached. On false, error
// says why and bytes may hold a part of the plot, so the caller must not use it.
bool read_plot(const std::string& name, std::string& bytes, std::string& error)
{
    const bool standard = name == "-";
    const int in = runtime_standard_fd(0);
    // Both sources become a Win32 handle, so one ReadFile loop serves them and the bytes arrive
    // without the C runtime's text translation.
    const HANDLE h = standard ? (in < 0 ? INVALID_HANDLE_VALUE : HANDLE(_get_osfhandle(in)))
                              : CreateFileW(wide(name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = runtime_reason(standard ? ERROR_INVALID_HANDLE : int(GetLastError()));
        return false;
    }
    bool read_whole = false;
    LARGE_INTEGER size;
    // A file that is too large is refused before a byte is read. Standard input skips this test
    // and relies on the count kept in the loop.
    if (!standard && GetFileSizeEx(h, &size) && uint64_t(size.QuadPart) > largest_plot) {
        error = "larger than 256 MiB: not a plot of intersect-plot";
    } else {
        std::vector<char> chunk(65536);
        for (;;) {
            DWORD n = 0;
            if (!ReadFile(h, chunk.data(), DWORD(chunk.size()), &n, nullptr)) {
                const DWORD code = GetLastError();
                // When the writing end of a pipe is closed, ReadFile fails with ERROR_BROKEN_PIPE
                // instead of returning 0 bytes. That is the normal end of piped input, not an
                // error.
                if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) {
                    read_whole = true;
                } else {
                    error = runtime_reason(int(code));
                }
                break;
            }
            if (n == 0) {
                read_whole = true;
                break;
            }
            // Tested before the append, so bytes never grows past the limit, even for a pipe
            // without end or a file that grows while it is read.
            if (bytes.size() + n > largest_plot) {
                error = "larger than 256 MiB: not a plot of intersect-plot";
                break;
            }
            bytes.append(chunk.data(), n);
        }
    }
    // The standard input handle belongs to the runtime's descriptor, so only a handle opened here
    // is closed.
    if (!standard) CloseHandle(h);
    return read_whole;
}

bool write_picture(const PlotDrawing& drawing, const PlotPage& page, PlotViewFormat format, int fd, std::string& error)
{
    bool written = format == PlotViewFormat::svg ? write_plot_svg(drawing, page, fd, error)
                                                 : write_plot_pdf(drawing, page, fd, error);
    // The writers say the failed write's errno in words, but on Windows the write loop's
    // errno is the Win32 code (set last, nothing after it touches errno): its words.
    if (!written) error = runtime_reason(errno);
    return written;
}

// A fresh temporary file in OUT's directory: ".ipv-" and the process and a counter in hex,
// made only where no file is (CREATE_NEW); its descriptor, or -1 with the Win32 code.
int make_temporary(const std::wstring& directory, DWORD& code)
{
    static const wchar_t hex[] = L"0123456789abcdef";
    const uint64_t seed = (uint64_t(GetCurrentProcessId()) << 32) ^ GetTickCount64();
    for (uint32_t attempt = 0; attempt < 100; ++attempt) {
        std::wstring name = directory + L".ipv-";
        const uint64_t tag = seed * 0x9E3779B97F4A7C15ull + attempt;
        for (int i = 0; i < 8; ++i) name += hex[tag >> (60 - 4 * i) & 15];
        // The lock covers both making the file and recording it. The handler therefore finds
        // either no file or one it can delete, and once it has taken the lock for good this thread
        // stops here.
        EnterCriticalSection(&viewer.lock);
        // FILE_SHARE_DELETE lets the handler, or main after running out of memory, delete the file
        // while this handle is open.
        const HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
        // Read at once, before another system call can replace the code that the test for an
        // existing file needs.
        code = GetLastError();
        if (h != INVALID_HANDLE_VALUE) {
            viewer.temporary = name;
            viewer.temporary_made = true;
        }
        LeaveCriticalSection(&viewer.lock);
        if (h != INVALID_HANDLE_VALUE) {
            // On success the descriptor owns the handle and _close closes both. On failure the
            // handle is still ours, so it is closed and the empty file removed.
            const int fd = _open_osfhandle(intptr_t(h), _O_BINARY);
            if (fd >= 0) return fd;
            code = ERROR_TOO_MANY_OPEN_FILES;
            CloseHandle(h);
            remove_temporary();
            return -1;
        }
        // Another error, such as a missing directory or denied access, would not go away with a
        // retry, so it goes to the caller at once.
        if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) return -1;
    }
    return -1;
}

// Writes the picture into an open device or pipe, and closes it.
int write_into_device(const PlotDrawing& drawing, const PlotPage& page, PlotViewFormat format, const std::string& out,
                      HANDLE device)
{
    // Takes over the device handle: it is closed through the descriptor or, if none can be had,
    // directly. _O_BINARY keeps line feeds from being expanded, which would shift the byte offsets
    // a PDF records.
    const int fd = _open_osfhandle(intptr_t(device), _O_BINARY);
    if (fd < 0) {
        CloseHandle(device);
        return fail({"cannot write ", out, ": ", runtime_reason(ERROR_TOO_MANY_OPEN_FILES)});
    }
    std::string error;
    const bool written = write_picture(drawing, page, format, fd, error);
    _close(fd);
    if (!written) return fail({"cannot write ", out, ": ", error});
    return 0;
}

// Writes OUT through a temporary file in its directory, moved over OUT once complete: OUT
// is replaced whole or not touched. A directory as OUT is refused; a device is written into.
int write_out(const PlotDrawing& drawing, const PlotPage& page, PlotViewFormat format, const std::string& out)
{
    if (out == "-") {
        const int fd = runtime_standard_fd(1);
        // Set beforehand for the case of no descriptor, where write_picture is not called; a
        // failed write replaces it.
        std::string error = runtime_reason(ERROR_INVALID_HANDLE);
        if (fd < 0 || !write_picture(drawing, page, format, fd, error))
            return fail({"cannot write standard output: ", error});
        return 0;
    }
    const std::wstring target = wide(out);
    // The colon counts as a separator for drive-relative names. "C:\out\a.svg" gives "C:\out\" and
    // "a.svg", "C:a.svg" gives "C:" and "a.svg", and a plain "a.svg" gives an empty directory, the
    // current one.
    const size_t cut = target.find_last_of(L"/\\:");
    const std::wstring directory = cut == std::wstring::npos ? L"" : target.substr(0, cut + 1);
    const std::wstring base = cut == std::wstring::npos ? target : target.substr(cut + 1);
    if (base.empty() || base == L"." || base == L"..") return fail({"cannot write ", out, ": not a file name"});
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return fail({"cannot write ", out, ": a directory"});
    // A device or a pipe (NUL, COM1, a named pipe) is written into: it cannot be replaced.
    const HANDLE existing = CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // OPEN_EXISTING neither creates nor truncates, so this probe leaves an ordinary OUT as it was.
    // If it cannot be opened, for instance because it does not exist yet, the temporary file is
    // tried.
    if (existing != INVALID_HANDLE_VALUE) {
        if (GetFileType(existing) != FILE_TYPE_DISK) return write_into_device(drawing, page, format, out, existing);
        // Closed before the move: this handle does not share deletion, so keeping it open would
        // block the replacement of OUT.
        CloseHandle(existing);
    }
    DWORD code = 0;
    const int fd = make_temporary(directory, code);
    if (fd < 0) return fail({"cannot write ", out, ": ", runtime_reason(int(code))});
    std::string error;
    bool written = write_picture(drawing, page, format, fd, error);
    // Flushed before the move, so that a late write error is found while the old OUT is still in
    // place.
    if (written && !FlushFileBuffers(HANDLE(_get_osfhandle(fd)))) {
        written = false;
        error = runtime_reason(int(GetLastError()));
    }
    _close(fd);
    if (written) {
        // Moving and clearing the flag are one step for the handler: Ctrl+C comes either before
        // the move, and OUT stays as it was, or after it, and nothing is left to delete.
        EnterCriticalSection(&viewer.lock);
        if (MoveFileExW(viewer.temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            viewer.temporary_made = false;
        } else {
            written = false;
            error = runtime_reason(int(GetLastError()));
        }
        LeaveCriticalSection(&viewer.lock);
    }
    // Does nothing after a successful move; after a failed write, flush or move it deletes the
    // temporary file. The reason is already in error, so the deletion cannot change it.
    remove_temporary();
    if (!written) return fail({"cannot write ", out, ": ", error});
    return 0;
}

int write_standard_output(std::string_view text)
{
    const int fd = runtime_standard_fd(1);
    const int failed = fd < 0 ? ERROR_INVALID_HANDLE : system_write_all(fd, text.data(), text.size());
    if (failed == 0) return 0;
    // system_took_nothing is the write loop's own result, not a Win32 code, so it is given words
    // as a full disk.
    return fail({"standard output: ", runtime_reason(failed == system_took_nothing ? ERROR_DISK_FULL : failed)});
}

// What the Windows build does not take: one line, status 2.
int refuse_here(std::string_view why)
{
    plot_view_say({why, " (see 'intersect-plot-view --help')"});
    return 2;
}

// The whole plot is read and parsed before write_out is reached, so a bad plot leaves OUT
// untouched. Warnings go out before the result and do not change the exit status.
int run(int argc, const char* const* argv)
{
    PlotViewCommandLine line;
    if (const int refused = plot_view_take_command_line(argc, argv, line)) return refused;
    if (line.help) return write_standard_output(usage);
    if (line.version) return write_standard_output(version);
    if (!line.paper.empty()) return refuse_here("--paper is the Linux build's alone: on Windows the sheet is A4");
    if (line.window) return refuse_here("the Windows build has no window: name an OUT, .pdf or .svg");
    // --info draws no picture, so the format does not matter there and is not refused.
    if (!line.info && line.format == PlotViewFormat::png)
        return refuse_here("the Windows build writes PDF and SVG, not PNG");
    std::string bytes, error;
    if (!read_plot(line.plot, bytes, error)) return fail({shown_name(line.plot), ": ", error});
    PlotDrawing drawing;
    if (!read_plot_stream(bytes, drawing, error)) return fail({shown_name(line.plot), ": ", error});
    for (const std::string& warning : drawing.warnings) plot_view_say({shown_name(line.plot), ": warning: ", warning});
    if (line.info) {
        std::string report;
        write_plot_info(drawing, a4_paper, report);
        return write_standard_output(report);
    }
    PlotPage page;
    plot_page_on(drawing, a4_paper, page);
    return write_out(drawing, page, line.format, line.out);
}

}  // namespace

int main()
{
    runtime_start();
    // Must come before the handler is installed, since the handler enters this lock as its first
    // act.
    InitializeCriticalSection(&viewer.lock);
    runtime_catch_termination(on_terminating_signal);
    try {
        // The arguments as the system has them (UTF-16), passed on in UTF-8 and back to
        // UTF-16 for the file names: any name opens, whatever the code page.
        int argc = 0;
        wchar_t** wide_argv = CommandLineToArgvW(GetCommandLineW(), &argc);
        if (!wide_argv) return fail({"cannot read the command line: ", runtime_reason(int(GetLastError()))});
        std::vector<std::string> arguments;
        for (int i = 0; i < argc; ++i) arguments.push_back(utf8(wide_argv[i]));
        LocalFree(wide_argv);
        std::vector<const char*> argv;
        // The pointers are taken once arguments is complete: a push_back that moved the strings
        // would leave earlier pointers dangling. arguments must outlive run.
        for (const std::string& argument : arguments) argv.push_back(argument.c_str());
        // Ends the list with a null pointer, as a C main's argv ends; argc does not count it.
        argv.push_back(nullptr);
        return run(argc, argv.data());
    } catch (const std::bad_alloc&) {
        // The exception may have left write_out midway, past its own clean-up, so the temporary
        // file is removed here.
        remove_temporary();
        return fail({"out of memory"});
    }
}
