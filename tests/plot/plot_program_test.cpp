// The plot program on the in-memory screen: the complete stream against the golden plots
// and its landmark bytes, every run-time stop of the channel on a real fault, and the
// screen program, which opens the parallel port twice and writes nothing.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <thread>
#include <tuple>

#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/mpfr_ref.h"
#include "tests/support/png_read.h"
#include "tests/support/prompt.h"
#include "tests/support/run_process.h"

namespace {

const std::string source_dir = INTERSECT_SOURCE_DIR_PATH;
const std::string plot_harness = INTERSECT_PLOT_MEMORY_PATH;
const std::string screen_harness = INTERSECT_MEMORY_PATH;
const std::string addr2line = INTERSECT_ADDR2LINE_PATH;  // the one of the target's binutils
const std::string esc = "\x1b";

std::string golden(int orientation)
{
    return read_file(source_dir + std::string("/tests/golden/intersect-plot-o") + std::to_string(orientation) + ".plt");
}

struct PlotRun {
    ProcessResult result;
    std::vector<std::string> log;
};

// The plot program with `answer` typed at the prompt, the call log kept unless the run
// limits the size of files (which would cut the log too).
PlotRun run_plot(const std::string& answer, std::vector<std::string> args = {},
                 const std::function<void()>& before_exec = {}, bool keep_log = true)
{
    static int n = 0;
    const std::string log = temp_path(std::string("plot") + std::to_string(++n) + ".log");
    args.insert(args.begin(), {"--key", "13"});
    if (keep_log) args.insert(args.begin(), {"--log", log});
    PlotRun r{run_process(plot_harness, args, answer, before_exec), {}};
    if (keep_log) r.log = lines_of(read_file(log));
    return r;
}

// ---------------------------------------------------------------------------------------
// The stream

TEST(PlotStream, WholeRunMatchesTheGoldenPlots)
{
    for (const int orientation : {0, 1}) {
        const std::string path = temp_path("whole.plt");
        const PlotRun r = run_plot(path + "\n", {"--orientation", std::to_string(orientation)});
        EXPECT_EQ(r.result.status, 0);
        EXPECT_EQ(r.result.out, plot_file_prompt);
        EXPECT_TRUE(read_file(path) == golden(orientation)) << "orientation " << orientation;
        // The close at the normal end hands the rest over, after the program's halt.
        ASSERT_GE(r.log.size(), 2u);
        EXPECT_EQ(r.log[r.log.size() - 2], "halt 0");
        EXPECT_EQ(r.log.back(), std::string("device_write ") + std::to_string(golden(orientation).size() % 128));
    }
    // The empty answer: the stream on standard output, behind the prompt, as it is drawn.
    const PlotRun console = run_plot("\n");
    EXPECT_EQ(console.result.status, 0);
    EXPECT_TRUE(console.result.out == plot_file_prompt + golden(0));
}

// The byte examples of the stream, on the golden plot of orientation 0.
TEST(PlotStream, GoldenPlotHoldsTheWorkedExamples)
{
    const std::string plot = golden(0);
    const std::string prologue = esc + "E" + esc + "%0BIN;IP;IW;VS20;SP1RO90";
    const std::string frame = "PW0.1PU;PA0,0;SP8;PD;PA10859,0;SP8;PD;PA10859,7909;SP8;PD;PA0,7909;SP8;PD;PA0,0;PUPW";
    const std::string x_axis = "PW0.1PU;PA0,4015;SP8;PD;PA10859,4015;";
    EXPECT_EQ(plot.substr(0, prologue.size() + frame.size() + x_axis.size()), prologue + frame + x_axis);
    EXPECT_NE(plot.find("PU;PA4015,0;SP8;PD;PA4015,7909;PW"), std::string::npos) << "the y axis";
    EXPECT_NE(plot.find("PU;PA6022,3954;SP7;PD;PA6022,4075;"), std::string::npos) << "major mark at x = 10";
    EXPECT_NE(plot.find("PU;PA4416,3994;SP7;PD;PA4416,4035;"), std::string::npos) << "minor mark at x = 2";
    const char* report[] = {
        "Schnitt zweier Geraden:",
        "Gerade1; Punkt(-5.00/-2.80) Richtungsvektor( 0.00/ 0.71)",
        "Gerade2: Punkt( 6.18/ 8.81) Richtungsvektor( 0.99/-0.11)",
        "Weltgrenzen: X von -20.0 bis  34.1   Y von -20.0 bis  19.4",
        "1 Einheit entspricht 0.500  cm",
        "Schnittpunkt: (-5.00/10.06)",
    };
    std::string labels = "SI,0.09,0.2";
    for (int i = 0; i < 6; ++i) {
        labels += std::string("PU;PA20,") + std::to_string(7770 - 140 * i) + ";LB" + report[i] + "\x03;";
    }
    const std::string epilogue = "SP0;" + esc + "E";
    ASSERT_GT(plot.size(), labels.size() + epilogue.size());
    EXPECT_EQ(plot.substr(plot.size() - labels.size() - epilogue.size()), labels + epilogue);
    EXPECT_EQ(plot.find_first_of("\r\n"), std::string::npos);
    for (const unsigned char c : plot) {
        EXPECT_TRUE(c >= 0x20 || c == 0x1B || c == 0x03) << int(c);
    }
    EXPECT_EQ(plot.find(esc), 0u);
    EXPECT_EQ(plot.rfind(esc), plot.size() - 2) << "ESC only in the reset, the mode switch and the end";
}

// One stroke: the pen-up move and the stroke's end, in plotter units.
struct Stroke {
    int x1, y1, x2, y2, pen;
};

// Reads the strokes of a stream: every "PU;PA" x "," y ";SP" n ";PD;PA" x "," y ";".
std::vector<Stroke> strokes_of(const std::string& plot)
{
    std::vector<Stroke> out;
    const std::regex stroke(R"(PU;PA(-?\d+),(-?\d+);SP(\d+);PD;PA(-?\d+),(-?\d+);)");
    for (auto it = std::sregex_iterator(plot.begin(), plot.end(), stroke); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        out.push_back({std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[4]), std::stoi(m[5]), std::stoi(m[3])});
    }
    return out;
}

// The 58 tick strokes of both orientations against a mapping computed with MPFR from the
// fitted plot areas: 10860 x 7910 (origin 4015, 4015) and 7910 x 10860 (width fit,
// origin 2924, 5473).
TEST(PlotStream, TickStrokesAgreeWithAnIndependentMapping)
{
    const Ref height = Ref(ref_decimal("9.85")) / Ref(ref_decimal("0.5")) * Ref(2.0_ext);
    const Ref width =
        Ref(ref_decimal("9.85")) / (Ref(ref_decimal("0.5")) * (Ref(7910.0_ext) / Ref(10860.0_ext))) * Ref(2.0_ext);
    struct Case {
        int orientation;
        Ref scale;
        int off_x, off_y;
    };
    const Case cases[] = {{0, Ref(7910.0_ext) / height, 4015, 4015}, {1, Ref(7910.0_ext) / width, 2924, 5473}};
    const Extended major = ref_decimal("0.30000000000018189894"), minor = ref_decimal("0.10000000000013642420");
    struct Loop {
        bool y_axis;
        Extended step, half;
        int count;
    };
    const Loop loops[] = {{false, 10, major, 4}, {false, 2, minor, 18}, {false, -10, major, 2}, {false, -2, minor, 10},
                          {true, 10, major, 2},  {true, 2, minor, 10},  {true, -10, major, 2},  {true, -2, minor, 10}};
    for (const Case& c : cases) {
        const std::vector<Stroke> strokes = strokes_of(golden(c.orientation));
        // The frame's first side (a move, then a stroke), two axes, 58 marks, two lines.
        ASSERT_EQ(strokes.size(), 1u + 2u + 58u + 2u) << "orientation " << c.orientation;
        const auto unit = [&](Extended v, int off) { return int((Ref(v) * c.scale + Ref(Extended(off))).trunc()); };
        size_t k = 3;
        for (const Loop& loop : loops) {
            for (int i = 0; i < loop.count; ++i, ++k) {
                const Extended v = loop.step * i;
                const Stroke& s = strokes[k];
                const Stroke want = loop.y_axis ? Stroke{unit(-loop.half, c.off_x), unit(v, c.off_y),
                                                         unit(loop.half, c.off_x), unit(v, c.off_y), 7}
                                                : Stroke{unit(v, c.off_x), unit(-loop.half, c.off_y), unit(v, c.off_x),
                                                         unit(loop.half, c.off_y), 7};
                EXPECT_EQ(std::tie(s.x1, s.y1, s.x2, s.y2, s.pen),
                          std::tie(want.x1, want.y1, want.x2, want.y2, want.pen))
                    << "orientation " << c.orientation << " mark " << k - 3;
            }
        }
        EXPECT_EQ(strokes[61].pen, 2);
        EXPECT_EQ(strokes[62].pen, 3);
    }
}

// Orientation 1: no rotation, a plot of 7910 x 10860, the window centred by a width fit.
TEST(PlotStream, GoldenPlotOfOrientationOne)
{
    const std::string plot = golden(1);
    const std::string begin =
        esc + "E" + esc + "%0BIN;IP;IW;VS20;SP1" +
        "PW0.1PU;PA0,2548;SP8;PD;PA7909,2548;SP8;PD;PA7909,8309;SP8;PD;PA0,8309;SP8;PD;PA0,2548;PUPW"
        "PW0.1PU;PA0,5473;SP8;PD;PA7909,5473;PU;PA2924,2548;SP8;PD;PA2924,8309;PW";
    EXPECT_EQ(plot.substr(0, begin.size()), begin);
    EXPECT_EQ(plot.find("RO90"), std::string::npos);
    EXPECT_NE(plot.find("SI,0.09,0.2PU;PA20,10720;LBSchnitt zweier Geraden:\x03;PU;PA20,10580;"), std::string::npos);
    EXPECT_EQ(plot.substr(plot.size() - 6), "SP0;" + esc + "E");
}

// ---------------------------------------------------------------------------------------
// Run-time stops

const std::regex stop_message(R"(Runtime error (\d{3}) at [0-9A-F]{4}:[0-9A-F]{4}\.\r\n)");

// The stop: the message alone right behind the prompt, the number as exit status, the log
// ending with the stop (nothing written, nothing closed after it), and on standard error
// the line that says what failed, `words` after the program's name (when given).
void expect_stop(const PlotRun& r, int number, const std::string& what, const std::string& words = {})
{
    EXPECT_EQ(r.result.status, number) << what;
    if (!words.empty()) {
        EXPECT_EQ(r.result.err, "intersect-plot-memory: " + words + "\n") << what;
    }
    ASSERT_GE(r.result.out.size(), plot_file_prompt.size()) << what;
    EXPECT_EQ(r.result.out.substr(0, plot_file_prompt.size()), plot_file_prompt) << what;
    const std::string message = r.result.out.substr(plot_file_prompt.size());
    std::smatch m;
    ASSERT_TRUE(std::regex_match(message, m, stop_message)) << what << ": " << message;
    EXPECT_EQ(std::stoi(m[1]), number) << what;
    if (r.log.empty()) return;  // a run without its log
    EXPECT_EQ(r.log.back().substr(0, 18), std::string("runtime_error ") + std::to_string(1000 + number).substr(1) + " ")
        << what;
}

// The limit alone: SIGXFSZ stays as the parent has it, so the program itself must keep
// the limit from ending it.
void limit_file_size(rlim_t bytes)
{
    signal(SIGXFSZ, SIG_DFL);
    const rlimit limit{bytes, RLIM_INFINITY};  // the soft limit: what the disk takes
    setrlimit(RLIMIT_FSIZE, &limit);
}

// A file that cannot be opened, or a disk that fills: the number, and the file holding
// exactly the bytes that were handed over before the failure.
TEST(PlotStop, FileFaults)
{
    const std::string dir = temp_path("faults");
    mkdir(dir.c_str(), 0777);
    const std::string plot = golden(0);
    // A socket, and a device node whose driver is missing (made where the test may make
    // one), open as no file: the drive is not ready.
    const std::string socket_path = dir + "/plot.socket";
    unlink(socket_path.c_str());
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socket_path.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const std::string driverless = dir + "/no-driver";
    unlink(driverless.c_str());
    const bool node_made = mknod(driverless.c_str(), S_IFCHR | 0666, makedev(240, 0)) == 0;  // a local-use major
    struct Case {
        std::string answer;
        rlim_t file_limit;  // 0: none
        int number;
        long kept;          // bytes of the stream the file holds; -1: no file
        std::string words;  // on standard error
    };
    std::vector<Case> cases = {
        {socket_path, 0, 152, -1, "cannot create " + socket_path + ": No such device or address"},
        {"/nonexistent-dir/x.plt", 0, 3, -1, "cannot create /nonexistent-dir/x.plt: No such file or directory"},
        {dir + "/missing/x.plt", 0, 3, -1, "cannot create " + dir + "/missing/x.plt: No such file or directory"},
        {dir, 0, 5, -1, "cannot create " + dir + ": Is a directory"},
        {"/proc/sys/kernel/ostype", 0, 5, -1,  // refuses writing, even to root
         "cannot create /proc/sys/kernel/ostype: Permission denied"},
        {"/dev/full", 0, 101, -1, "cannot write to /dev/full: No space left on device"},
        {dir + "/limit1000.plt", 1000, 101, 1000,  // a short write, then none
         "cannot write to " + dir + "/limit1000.plt: File too large"},
        {dir + "/limit1024.plt", 1024, 101, 1024,  // full buffers up to the limit
         "cannot write to " + dir + "/limit1024.plt: File too large"},
        {dir + "/limit2560.plt", 2560, 101, 2560,  // only the close's hand-over fails
         "cannot write to " + dir + "/limit2560.plt: File too large"},
    };
    if (node_made)
        cases.push_back({driverless, 0, 152, -1, "cannot create " + driverless + ": No such device or address"});
    for (const auto& c : cases) {
        const PlotRun r = run_plot(
            c.answer + "\n", {},
            [&] {
                if (c.file_limit) limit_file_size(c.file_limit);
            },
            c.file_limit == 0);
        expect_stop(r, c.number, c.answer, c.words);
        if (c.kept >= 0) {
            EXPECT_TRUE(read_file(c.answer) == plot.substr(0, size_t(c.kept))) << c.answer;
        }
        // A stop on the way leaves the screen open.
        EXPECT_EQ(std::find(r.log.begin(), r.log.end(), "close"), r.log.end()) << c.answer;
    }
    ASSERT_EQ(plot.size(), 2592u) << "the close hands over the last 32 bytes";
    close(listener);
    unlink(socket_path.c_str());
    unlink(driverless.c_str());
}

// The plot program with the file size limited and its call log on a pipe (descriptor 3),
// which the limit does not cut (the log of a run fits the pipe).
PlotRun run_plot_limited(const std::string& answer, rlim_t file_limit)
{
    int log_pipe[2];
    if (pipe(log_pipe) != 0) return {{-2, {}, {}}, {}};
    const ProcessResult result = run_process(plot_harness, {"--log", "/dev/fd/3", "--key", "13"}, answer + "\n", [&] {
        dup2(log_pipe[1], 3);
        limit_file_size(file_limit);
    });
    close(log_pipe[1]);
    const std::string log = read_to_end(log_pipe[0]);
    close(log_pipe[0]);
    return {result, lines_of(log)};
}

// A hand-over that fails in the middle of the stream stops the program at that write: the
// full buffers before it were handed over, the failed one is the last call before the
// stop (nothing is drawn or written after it), and the stop is not the one of the close.
TEST(PlotStop, FailedHandOverStopsAtOnce)
{
    const std::string file = temp_path("midstream.plt");
    const PlotRun at_close = run_plot_limited(file, 2560);
    expect_stop(at_close, 101, "the close's hand-over");
    for (const rlim_t limit : {rlim_t(1000), rlim_t(1024)}) {
        const PlotRun r = run_plot_limited(file, limit);
        const std::string what = "a file limit of " + std::to_string(limit);
        expect_stop(r, 101, what);
        ASSERT_GE(r.log.size(), 2u) << what;
        EXPECT_EQ(r.log[r.log.size() - 2], "device_write 128 error 101") << what;
        EXPECT_EQ(size_t(std::count(r.log.begin(), r.log.end(), "device_write 128")), limit / 128) << what;
        EXPECT_NE(r.result.out, at_close.result.out) << what << ": the code location of the close";
    }
    std::remove(file.c_str());
}

// The console: a prompt that cannot be written, a name that cannot be read.
TEST(PlotStop, ConsoleFaults)
{
    const PlotRun full = run_plot("x.plt\n", {}, [] {
        const int fd = open("/dev/full", O_WRONLY);
        dup2(fd, 1);
    });
    EXPECT_EQ(full.result.status, 101);
    EXPECT_EQ(full.result.err, "intersect-plot-memory: cannot write to standard output: No space left on device\n");
    ASSERT_FALSE(full.log.empty());
    EXPECT_EQ(full.log.back().substr(0, 17), "runtime_error 101");
    EXPECT_EQ(std::count(full.log.begin(), full.log.end(), "console_write_line \"\" error 101"), 1);

    const PlotRun unreadable = run_plot("", {}, [] {
        const int fd = open("/", O_RDONLY | O_DIRECTORY);
        dup2(fd, 0);
    });
    expect_stop(unreadable, 5, "standard input a directory", "cannot read from standard input: Is a directory");
}

struct PortCase {
    std::string what;
    std::string answer;  // the name typed
    std::string port;    // the port pointed at the node
    std::string node;
    int number;
    std::string failed;  // on standard error: "FAILED (NODE): REASON"
    std::string reason;
};

// A port that is missing or refuses the data fails the first write, before the graphics
// screen is started, with a device error.
TEST(PlotStop, PortFaults)
{
    const std::string dir = temp_path("ports");
    mkdir(dir.c_str(), 0777);
    const std::string fifo = dir + "/no-reader.fifo";
    unlink(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A pty whose slave is still locked refuses to be opened with an I/O error.
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    const std::string locked_pty = ptsname(master);
    const PortCase cases[] = {
        {"no such node", "LPT1", "LPT1", dir + "/no-lp0", 152, "cannot open LPT1", "No such file or directory"},
        {"the machine's third parallel port", "lpt3:", "LPT3", dir + "/no-lp2", 152, "cannot open LPT3",
         "No such file or directory"},
        {"a FIFO nobody reads", "PRN", "LPT1", fifo, 152, "cannot open PRN", "No such device or address"},
        {"out of paper (ENOSPC)", "LPT1", "LPT1", "/dev/full", 159, "cannot write to LPT1", "No space left on device"},
        {"I/O error", "COM1", "COM1", locked_pty, 160, "cannot open COM1", "Input/output error"},
        {"refuses writing", "aux:", "COM1", "/proc/sys/kernel/ostype", 162, "cannot open AUX", "Permission denied"},
        {"a directory", "COM2", "COM2", dir, 162, "cannot open COM2", "Is a directory"},
    };
    for (const PortCase& c : cases) {
        const PlotRun r = run_plot(c.answer + "\n", {"--port", c.port + "=" + c.node});
        expect_stop(r, c.number, c.what, c.failed + " (" + c.node + "): " + c.reason);
        EXPECT_EQ(std::find(r.log.begin(), r.log.end(), "detect 9 2"), r.log.end())
            << c.what << ": graphics not started";
        ASSERT_GE(r.log.size(), 3u);
        // Reached at the first write: the reach or that write fails.
        const std::string reach = "device_reach \"" + c.node + "\"";
        const std::string failure = std::string(" error ") + std::to_string(c.number);
        const bool reach_fails = r.log[r.log.size() - 3] == reach + failure;
        EXPECT_TRUE(reach_fails || r.log[r.log.size() - 3] == reach) << c.what;
        EXPECT_EQ(r.log[r.log.size() - 2], "device_write 2" + failure) << c.what;
    }
    close(master);
}

// The descriptor by which the process holds `node` open, or -1.
int open_descriptor(pid_t pid, const std::string& node)
{
    const std::string fds = std::string("/proc/") + std::to_string(pid) + "/fd";
    int found = -1;
    if (DIR* d = opendir(fds.c_str())) {
        while (dirent* e = readdir(d)) {
            char target[512];
            const ssize_t n = readlink((fds + "/" + e->d_name).c_str(), target, sizeof target);
            if (n > 0 && std::string(target, size_t(n)) == node) found = std::atoi(e->d_name);
        }
        closedir(d);
    }
    return found;
}

// Waits, for at most ten seconds, until the child sleeps in a system call on the descriptor
// of `node`: its write, held by the full pipe or the stopped pty. Seeing the node open is
// not enough: a slow child (under an emulator) may still be between its open and its write.
bool wait_until_blocked_on(pid_t pid, const std::string& node)
{
    const std::string syscall_file = std::string("/proc/") + std::to_string(pid) + "/syscall";
    for (int i = 0; i < 1000; ++i) {
        const int fd = open_descriptor(pid, node);
        // "number first-argument ..." while in a system call, "running" outside one.
        std::istringstream call(read_file(syscall_file));
        std::string number, first;
        call >> number >> first;
        if (fd >= 0 && number != "running" && !first.empty() && std::stol(first, nullptr, 16) == fd) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// A port that takes the data at first and then goes away: the write that meets it fails.
// The child is held on its first write (a full pipe, a pty stopped by XOFF) until the
// test pulls the other end away.
TEST(PlotStop, PortGoesAway)
{
    const std::string fifo = temp_path("reader-gone.fifo");
    unlink(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Every end the test holds is closed on exec: the child must not hold it too.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int filler = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    ASSERT_GE(filler, 0);
    const char byte = 'x';
    while (write(filler, &byte, 1) == 1) {}

    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string pty = ptsname(master);
    const int slave = open(pty.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(slave, 0);
    ASSERT_EQ(tcflow(slave, TCOOFF), 0);

    const struct {
        std::string what, node;
        std::vector<int> ends;
        int number;
        std::string reason;  // on standard error
    } cases[] = {
        {"the reader of a FIFO goes away", fifo, {reader, filler}, 162, "Broken pipe"},
        {"the pty's master is closed", pty, {slave, master}, 160, "Input/output error"},
    };
    for (const auto& c : cases) {
        const std::string log = temp_path("gone.log");
        StartedProcess p =
            start_process(plot_harness, {"--log", log, "--port", "LPT1=" + c.node, "--key", "13"}, "LPT1\n");
        ASSERT_TRUE(wait_until_blocked_on(p.pid, c.node)) << c.what;
        for (const int fd : c.ends) close(fd);
        PlotRun r{finish_process(p), lines_of(read_file(log))};
        expect_stop(r, c.number, c.what, "cannot write to LPT1 (" + c.node + "): " + c.reason);
        ASSERT_GE(r.log.size(), 3u);
        EXPECT_EQ(r.log[r.log.size() - 3], "device_reach \"" + c.node + "\"") << c.what;
        EXPECT_EQ(r.log[r.log.size() - 2], std::string("device_write 2 error ") + std::to_string(c.number)) << c.what;
    }
}

// The code location names the failing call, found back with addr2line from the program.
TEST(PlotStop, CodeLocationNamesTheFailingCall)
{
    if (access(addr2line.c_str(), X_OK) != 0) GTEST_SKIP() << "addr2line (binutils) is missing";
    const std::string plot_file = temp_path("location.plt");
    const struct {
        std::string answer;
        std::vector<std::string> args;
        rlim_t file_limit;
        int number;
        std::vector<std::string> functions;  // an optimising build may fold a call into its caller
    } cases[] = {
        {"LPT1", {"--port", "LPT1=/dev/full"}, 0, 159, {"plotter_reset()", "plotter_begin()"}},
        {"/nonexistent-dir/x",
         {},
         0,
         3,
         {"(anonymous namespace)::open_channel(PlotChannel&)", "select_plot_channel(short)"}},
        // The close at the normal end, whose last hand-over fails.
        {plot_file, {}, 2560, 101, {"close_plot_channel()"}},
    };
    for (const auto& c : cases) {
        const PlotRun r = run_plot(
            c.answer + "\n", c.args,
            [&] {
                if (c.file_limit) limit_file_size(c.file_limit);
            },
            false);
        ASSERT_EQ(r.result.status, c.number) << c.answer;
        const std::string message = r.result.out.substr(plot_file_prompt.size());
        const std::string location = message.substr(21, 4) + message.substr(26, 4);
        const unsigned long address = std::stoul(location, nullptr, 16) - 1;  // inside the call
        const std::string out = temp_path("addr2line.txt");
        char cmd[1024];
        std::snprintf(cmd, sizeof cmd, "'%s' -f -C -e '%s' 0x%lx > '%s'", addr2line.c_str(), plot_harness.c_str(),
                      address, out.c_str());
        ASSERT_EQ(std::system(cmd), 0);
        const std::string function = lines_of(read_file(out)).at(0);
        EXPECT_NE(std::find(c.functions.begin(), c.functions.end(), function), c.functions.end())
            << c.answer << ": " << function;
    }
}

// ---------------------------------------------------------------------------------------
// The screen program

// The parallel port is opened twice and never written: on a machine without one the
// program runs to its key press and ends with 0; a node put behind the port is untouched.
TEST(DeliveredProgram, OpensTheParallelPortTwiceAndWritesNothing)
{
    const std::string missing = temp_path("lp-missing");
    const std::string existing = temp_path("lp-existing");
    unlink(missing.c_str());
    std::ofstream(existing, std::ios::trunc) << "untouched";
    for (const std::string& node : {missing, existing}) {
        const std::string log = temp_path("delivered.log");
        const ProcessResult r = run_process(screen_harness, {"--log", log, "--port", "LPT1=" + node, "--key", "13"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        const std::vector<std::string> lines = lines_of(read_file(log));
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[0], "device_open \"Lpt1\"");
        EXPECT_EQ(lines[1], "device_open \"Lpt1\"");
        EXPECT_EQ(lines[2], "detect 9 2");
        EXPECT_EQ(lines.back(), "halt 0");
        for (size_t i = 2; i < lines.size(); ++i) {
            EXPECT_NE(lines[i].substr(0, 7), "device_") << lines[i];
        }
    }
    struct stat st {};
    EXPECT_NE(stat(missing.c_str(), &st), 0);
    EXPECT_EQ(read_file(existing), "untouched");
}

}  // namespace
