// The plot channel through the library, in child processes: the items of a write, the
// 128-byte buffer, the device names, re-selection, the file prompt and a missing handle.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/system/device.h"
#include "platform/system/record.h"
#include "plot/channel.h"
#include "plot/hpgl.h"
#include "plot/plot_state.h"
#include "tests/support/child_process.h"
#include "tests/support/prompt.h"

namespace {

// Writes a note to standard output, after whatever the channel wrote there.
void say(const std::string& text)
{
    if (write(1, text.data(), text.size()) != ssize_t(text.size())) _exit(99);
}

long file_size(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? long(st.st_size) : -1;
}

// A fresh directory for one test's files.
std::string fresh_dir(const std::string& name)
{
    const std::string dir = temp_path(name);
    std::string cmd = "rm -rf '" + dir + "'";
    if (std::system(cmd.c_str()) != 0 || mkdir(dir.c_str(), 0777) != 0) return "/nonexistent";
    return dir;
}

TEST(PlotChannel, ItemsAreWrittenAsTheyStandWithPlainDecimals)
{
    const std::string path = temp_path("items.plt");
    const ChildResult r = run_in_child(
        [&] {
            plot_state = PlotState{};
            select_plot_channel(plot_channel_file);
            plotter_write({"PA", int16_t(0), ",", int16_t(-12), ";"});
            plotter_write({int16_t(32767), int16_t(-32768), int16_t(5), int16_t(-1), int16_t(10)});
            plotter_write({"LB", std::string_view("a b\x81"), PlotByte{plot_etx}, ";", PlotByte{0}});
            close_plot_channel();
        },
        path + "\n");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.out, plot_file_prompt);
    const char expected[] = "PA0,-12;32767-327685-110LBa b\x81\x03;";  // and a zero byte
    EXPECT_EQ(read_file(path), std::string(expected, sizeof expected));
}

// Items formatted straight into the buffer or across its end: texts, integers and bytes
// meet the 128-byte end at every offset, and the file holds exactly the whole buffers
// written so far after every write, and every byte at the close.
TEST(PlotChannel, ItemsAtEveryOffsetOfTheBufferEnd)
{
    struct Item {
        int kind;  // 0 text, 1 integer, 2 byte
        int16_t number;
        std::string text;
    };
    std::mt19937 rng(128);
    const int16_t edges[] = {0, 9, 10, -1, -9, -10, 99, 100, 9999, 10000, 32767, -32768, -32767};
    std::vector<Item> items;
    std::string expected;
    for (int i = 0; i < 3000; ++i) {
        Item item{int(rng() % 3), 0, {}};
        if (item.kind == 0) {
            item.text = std::string(rng() % 10, char('A' + rng() % 26));
            expected += item.text;
        } else if (item.kind == 1) {
            item.number = rng() % 2 ? edges[rng() % std::size(edges)] : int16_t(rng());
            expected += std::to_string(item.number);
        } else {
            item.number = int16_t(rng() % 256);
            expected += char(item.number);
        }
        items.push_back(item);
    }
    const std::string path = temp_path("offsets.plt");
    const ChildResult r = run_in_child(
        [&] {
            plot_state = PlotState{};
            select_plot_channel(plot_channel_file);
            auto as_item = [](const Item& item) -> PlotItem {
                if (item.kind == 0) return std::string_view(item.text);
                if (item.kind == 1) return item.number;
                return PlotByte{uint8_t(item.number)};
            };
            size_t written = 0;
            std::string sizes_wrong;
            for (size_t i = 0; i < items.size();) {
                // One item a write, then three in one write, in turn.
                size_t count = i % 2 == 0 || i + 3 > items.size() ? 1 : 3;
                if (count == 1) {
                    plotter_write({as_item(items[i])});
                } else {
                    plotter_write({as_item(items[i]), as_item(items[i + 1]), as_item(items[i + 2])});
                }
                for (size_t k = i; k < i + count; ++k) {
                    written += items[k].kind == 0   ? items[k].text.size()
                               : items[k].kind == 1 ? std::to_string(items[k].number).size()
                                                    : 1;
                }
                i += count;
                const long whole = long(written / plot_buffer_size * plot_buffer_size);
                if (file_size(path) != whole) sizes_wrong += std::to_string(i) + " ";
            }
            say(sizes_wrong.empty() ? "sizes right" : "sizes wrong after items " + sizes_wrong);
            close_plot_channel();
        },
        path + "\n");
    EXPECT_EQ(r.out, plot_file_prompt + "sizes right");
    EXPECT_EQ(read_file(path), expected);
}

// A file gets the buffer when it is full and the rest at the close; a character device
// (here a FIFO typed as the name, or a port with a FIFO behind it) after every write.
TEST(PlotChannel, FileGetsFullBuffersCharacterDeviceEveryWrite)
{
    const std::string path = temp_path("buffer.plt");
    const ChildResult file = run_in_child(
        [&] {
            plot_state = PlotState{};
            select_plot_channel(plot_channel_file);
            std::string note;
            plotter_write({std::string_view(std::string(127, 'a'))});
            note += std::to_string(file_size(path)) + " ";
            plotter_write({"b"});
            note += std::to_string(file_size(path)) + " ";
            plotter_write({std::string_view(std::string(200, 'c'))});
            note += std::to_string(file_size(path)) + " ";
            close_plot_channel();
            note += std::to_string(file_size(path));
            say(note);
        },
        path + "\n");
    EXPECT_EQ(file.out, plot_file_prompt + "0 128 256 328");
    EXPECT_EQ(read_file(path), std::string(127, 'a') + std::string("b") + std::string(200, 'c'));

    for (const bool as_port : {false, true}) {
        const std::string fifo = temp_path("buffer.fifo");
        unlink(fifo.c_str());
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        const ChildResult dev = run_in_child(
            [&] {
                const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
                plot_state = PlotState{};
                if (as_port) {
                    device_set_port_path("LPT1", fifo);
                    select_plot_channel(plot_channel_parallel);
                } else {
                    select_plot_channel(plot_channel_file);
                }
                std::string note;
                for (std::string_view text : {"IN;", "PU;PA", "LB"}) {
                    plotter_write({text, int16_t(-7)});
                    char got[64];
                    const ssize_t n = read(reader, got, sizeof got);
                    note += std::string("[") + std::string(got, size_t(n > 0 ? n : 0)) + "]";
                }
                say(note);
            },
            as_port ? "" : fifo + "\n");
        EXPECT_EQ(dev.out, (as_port ? "" : plot_file_prompt) + "[IN;-7][PU;PA-7][LB-7]") << "as port " << as_port;
        unlink(fifo.c_str());
    }
}

// "PU;PA" x "," y ";SP" pen ";PD;PA" x2 "," y2 ";": the bytes of plotter_stroke, of
// 18 + the coordinates' digits; each coordinate here a power of ten of 1 to 5 digits.
struct Stroke {
    DevPoint from, to;
    std::string bytes;
};

Stroke stroke_of_length(size_t length)
{
    size_t digits = length - 18;  // 4 to 20, spread over the four coordinates
    int16_t coordinate[4];
    std::string text[4];
    for (int i = 0; i < 4; ++i) {
        const size_t d = std::min<size_t>(5, digits - size_t(3 - i));
        digits -= d;
        coordinate[i] = int16_t(std::stoi(std::string("1").append(d - 1, '0')));
        text[i] = std::to_string(coordinate[i]);
    }
    return {{coordinate[0], coordinate[1]},
            {coordinate[2], coordinate[3]},
            "PU;PA" + text[0] + "," + text[1] + ";SP1;PD;PA" + text[2] + "," + text[3] + ";"};
}

// A write that ends exactly at the buffer's end hands the 128 bytes over at once, by
// every kind of write: a text, an integer, a single byte, and a stroke that the library
// formats in one piece. Before each of them the buffer is filled to where that write
// just fills it; after every write the file holds exactly the whole buffers so far.
TEST(PlotChannel, AWriteThatFillsTheBufferIsHandedOverAtOnce)
{
    const std::string path = temp_path("exactly-full.plt");
    std::string expected;
    const ChildResult r = run_in_child(
        [&] {
            plot_state = PlotState{};
            plot_state.plotter_on = true;
            select_plot_channel(plot_channel_file);
            size_t written = 0;
            std::string wrong;
            const auto check = [&](const std::string& what) {
                const long whole = long(written / plot_buffer_size * plot_buffer_size);
                if (file_size(path) != whole) {
                    wrong += what + " at " + std::to_string(written) + ": " + std::to_string(file_size(path)) + "; ";
                }
            };
            // Fills the buffer up to `before` bytes short of its end.
            const auto fill_to = [&](size_t before) {
                const size_t at = written % plot_buffer_size;
                const size_t n = (plot_buffer_size + plot_buffer_size - before - at) % plot_buffer_size;
                if (n == 0) return;
                const std::string filler(n, 'f');
                plotter_write({std::string_view(filler)});
                written += n;
                check("filler");
            };
            for (size_t n = 1; n <= plot_buffer_size; ++n) {
                fill_to(n % plot_buffer_size);
                const std::string text(n, 't');
                plotter_write({std::string_view(text)});
                written += n;
                check("text of " + std::to_string(n));
            }
            for (const int16_t number : {int16_t(7), int16_t(-7), int16_t(42), int16_t(-123), int16_t(9999),
                                         int16_t(32767), int16_t(-32768)}) {
                const std::string digits = std::to_string(number);
                fill_to(digits.size());
                plotter_write({number});
                written += digits.size();
                check("integer " + digits);
            }
            fill_to(1);
            plotter_write({PlotByte{'b'}});
            ++written;
            check("byte");
            for (size_t length = 22; length <= 38; ++length) {
                const Stroke stroke = stroke_of_length(length);
                fill_to(length);
                plotter_stroke(stroke.from, stroke.to, 1);
                written += length;
                check("stroke of " + std::to_string(length));
            }
            say(wrong.empty() ? "handed over at once" : wrong);
            close_plot_channel();
        },
        path + "\n");
    EXPECT_EQ(r.out, plot_file_prompt + "handed over at once");
    EXPECT_EQ(read_file(path).size() % plot_buffer_size, 0u);
}

// Two terminating signals while a hand-over is held up (a FIFO whose reader reads nothing
// yet): the hand-over goes on once the reader drains the FIFO, the plot holds every byte
// written up to the signals, and the program ends by the first signal, not the last.
TEST(PlotChannel, FirstOfTwoSignalsDuringAHeldUpHandOverDecides)
{
    const std::string fifo = temp_path("held-up.fifo");
    for (const auto& [first, second] : {std::pair{SIGTERM, SIGHUP}, std::pair{SIGHUP, SIGTERM}}) {
        const std::string what = std::string(strsignal(first)) + ", then " + strsignal(second);
        unlink(fifo.c_str());
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
        // Numbered writes, so that the plot shows whether a write was lost, cut or doubled.
        const auto command = [](int i) { return "PA" + std::to_string(i) + ";"; };
        StartedProcess p = start_child(
            [&] {
                plot_state = PlotState{};
                select_plot_channel(plot_channel_file);
                for (int i = 0; i < 100000; ++i) plotter_write({std::string_view(command(i))});
                _exit(0);
            },
            fifo + "\n");
        ASSERT_GT(p.pid, 0);
        // The FIFO full and still: the child waits in a hand-over.
        int held = 0;
        for (int unchanged = 0, tries = 0; unchanged < 20 && tries < 2000; ++tries) {
            usleep(5000);
            int now = 0;
            ioctl(reader, FIONREAD, &now);
            unchanged = now > 0 && now == held ? unchanged + 1 : 0;
            held = now;
        }
        ASSERT_GT(held, 0) << what << ": the hand-over was not held up";
        ASSERT_EQ(kill(p.pid, first), 0);
        usleep(20000);
        ASSERT_EQ(kill(p.pid, second), 0);
        usleep(20000);
        // Drained to the end: the child closes the FIFO when it ends.
        const int flags = fcntl(reader, F_GETFL);
        fcntl(reader, F_SETFL, flags & ~O_NONBLOCK);
        const std::string plot = read_to_end(reader);
        close(reader);
        std::string out, err;
        read_outputs(p.out, p.err, out, err, std::chrono::steady_clock::now() + child_deadline);
        int status = 0;
        ASSERT_EQ(waitpid(p.pid, &status, 0), p.pid);
        p.pid = -1;
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == first)
            << what << ": ended " << (WIFSIGNALED(status) ? strsignal(WTERMSIG(status)) : "without a signal");
        // Every write up to the one held up, whole and in order.
        std::string whole;
        int count = 0;
        while (whole.size() < plot.size()) whole += command(count++);
        EXPECT_EQ(plot.size(), whole.size()) << what << ": the plot ends inside a write";
        EXPECT_TRUE(plot == whole) << what << ": the plot is not the writes in order";
        EXPECT_GE(plot.size(), size_t(held)) << what;
    }
    unlink(fifo.c_str());
}

// Device names as DOS matched them: any case, an optional ":" after the name.
TEST(PlotChannel, DeviceNames)
{
    const std::string dir = fresh_dir("names");
    const std::string com1 = dir + "/node-com1", com4 = dir + "/node-com4", lpt1 = dir + "/node-lpt1",
                      lpt3 = dir + "/node-lpt3";
    const struct {
        const char* name;
        std::string reaches;  // the port node, the file, or "stdout"; "" for nothing
    } cases[] = {
        {"", "stdout"},       {"CON", "stdout"},        {"con:", "stdout"}, {"NUL", ""},
        {"nul:", ""},         {"COM1", com1},           {"aux", com1},      {"Com4:", com4},
        {"Lpt1", lpt1},       {"LPT1:", lpt1},          {"prn", lpt1},      {"lpt3", lpt3},
        {"LPT1::", "LPT1::"}, {"LPT1.txt", "LPT1.txt"}, {"COM5", "COM5"},   {"xnul", "xnul"},
    };
    for (const auto& c : cases) {
        for (const std::string& node : {com1, com4, lpt1, lpt3}) {
            std::ofstream(node, std::ios::trunc) << "";
        }
        const ChildResult r = run_in_child(
            [&] {
                if (chdir(dir.c_str()) != 0) _exit(98);
                device_set_port_path("COM1", com1);
                device_set_port_path("COM4", com4);
                device_set_port_path("LPT1", lpt1);
                device_set_port_path("LPT3", lpt3);
                plot_state = PlotState{};
                select_plot_channel(plot_channel_file);
                plotter_write({"SP1;"});
                close_plot_channel();
            },
            std::string(c.name) + "\n");
        EXPECT_EQ(r.status, 200) << c.name;
        const bool port = c.reaches.size() > 0 && c.reaches[0] == '/';
        EXPECT_EQ(r.out, plot_file_prompt + (c.reaches == "stdout" ? "SP1;" : "")) << c.name;
        for (const std::string& node : {com1, com4, lpt1, lpt3}) {
            EXPECT_EQ(read_file(node), node == c.reaches ? "SP1;" : "") << c.name << " " << node;
        }
        if (!port && !c.reaches.empty() && c.reaches != "stdout") {
            EXPECT_EQ(read_file(dir + "/" + c.reaches), "SP1;") << c.name;
        } else if (*c.name) {
            EXPECT_EQ(file_size(dir + "/" + c.name), -1) << c.name << ": a device, not a file";
        }
    }
}

// The name typed at the prompt: up to the line end (LF or CR LF), at most 255 characters,
// untrimmed.
TEST(PlotChannel, PromptAnswers)
{
    const std::string dir = fresh_dir("plot_file_prompt");
    const std::string long_name = dir + std::string("/") + std::string(300 - dir.size() - 1, 'n');
    const struct {
        std::string input;
        std::string file;  // the file that gets the stream; "" for standard output
    } cases[] = {
        {"\n", ""},
        {"", ""},                                      // end of input at once
        {dir + "/no line end", dir + "/no line end"},  // end of input ends the name
        {dir + "/ a plot file .plt \nrest\n", dir + "/ a plot file .plt "},
        {dir + "/cr.plt\r\n", dir + "/cr.plt"},  // a DOS-style line end
        {long_name + "\n", long_name.substr(0, 255)},
    };
    for (const auto& c : cases) {
        const ChildResult r = run_in_child(
            [&] {
                plot_state = PlotState{};
                select_plot_channel(plot_channel_file);
                plotter_write({"IN;"});
                close_plot_channel();
                say(std::string("|") + std::string(plot_state.plot_file_name.view()));
            },
            c.input);
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.out, plot_file_prompt + (c.file.empty() ? "IN;" : "") + "|" + c.file) << c.input;
        if (!c.file.empty()) {
            EXPECT_EQ(read_file(c.file), "IN;") << c.input;
        }
    }
    EXPECT_EQ(file_size(long_name), -1);
}

// A new name replaces the channel: the old one receives nothing more, not even what its
// buffer held. The same name again (any other kind) hands everything over and empties a
// file, which is then written from the start.
TEST(PlotChannel, Reselection)
{
    const std::string a = temp_path("first.plt"), b = temp_path("second.plt");
    const ChildResult r = run_in_child(
        [&] {
            plot_state = PlotState{};
            select_plot_channel(plot_channel_file);
            plotter_write({"abc"});
            select_plot_channel(plot_channel_file);
            plotter_write({"xyz"});
            close_plot_channel();
        },
        a + "\n" + b + "\n");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(read_file(a), "");
    EXPECT_EQ(read_file(b), "xyz");

    const ChildResult again = run_in_child(
        [&] {
            plot_state = PlotState{};
            select_plot_channel(plot_channel_file);
            plotter_write({std::string_view(std::string(200, 'a'))});
            select_plot_channel(plot_channel_reopen);
            std::string note = std::to_string(file_size(a)) + " ";
            plotter_write({"de"});
            select_plot_channel(-1);
            note += std::to_string(file_size(a)) + " ";
            plotter_write({"fg"});
            close_plot_channel();
            say(note);
        },
        a + "\n");
    EXPECT_EQ(again.out, plot_file_prompt + "0 0 ");
    EXPECT_EQ(read_file(a), "fg");

    // On standard output the same name again goes on where it was.
    const ChildResult console = run_in_child(
        [&] {
            plot_state = PlotState{};
            select_plot_channel(plot_channel_file);
            plotter_write({"ab"});
            select_plot_channel(7);
            plotter_write({"cd"});
        },
        "\n");
    EXPECT_EQ(console.out, plot_file_prompt + "abcd");
}

// A write to a pipe whose reader is gone: "EPIPE" when the write fails, "handled" when a
// handler of SIGPIPE ran as well; a SIGPIPE that ends the process ends it here.
volatile sig_atomic_t pipe_signals_handled;

std::string write_to_a_pipe_without_reader()
{
    int fds[2];
    if (pipe(fds) != 0) return "no pipe";
    close(fds[0]);
    pipe_signals_handled = 0;
    const bool failed = write(fds[1], "x", 1) < 0 && errno == EPIPE;
    close(fds[1]);
    return !failed ? "written" : pipe_signals_handled ? "handled" : "EPIPE";
}

// While a channel on a character device is open SIGPIPE is held off: a reader that went
// away is an error number. Once the channel is closed, replaced by a new name or opened
// again, the program's own disposition is back: a default SIGPIPE ends the process, an
// ignored one leaves EPIPE, a handler runs.
TEST(PlotChannel, SigpipeIsGivenBackWhenTheDeviceIsClosed)
{
    enum class Found { default_action, ignored, handler };
    const struct {
        const char* what;
        void (*end)();
    } ends[] = {
        {"closed", [] { close_plot_channel(); }},
        {"replaced by the parallel port", [] { select_plot_channel(plot_channel_parallel); }},
        {"replaced by a file", [] { select_plot_channel(plot_channel_file); }},
        {"opened again", [] { select_plot_channel(plot_channel_reopen); }},
    };
    const std::string file = temp_path("sigpipe.plt");
    for (const auto& e : ends) {
        for (const Found found : {Found::default_action, Found::ignored, Found::handler}) {
            const std::string what = std::string(e.what) + (found == Found::default_action ? ", default action"
                                                            : found == Found::ignored      ? ", ignored"
                                                                                           : ", handled");
            StartedProcess p = start_child(
                [&] {
                    if (found == Found::ignored) signal(SIGPIPE, SIG_IGN);
                    if (found == Found::handler) signal(SIGPIPE, [](int) { pipe_signals_handled = 1; });
                    plot_state = PlotState{};
                    select_plot_channel(plot_channel_file);
                    plotter_write({"IN;"});
                    say(" open: " + write_to_a_pipe_without_reader());
                    e.end();
                    say(", then: " + write_to_a_pipe_without_reader());
                    _exit(0);
                },
                "/dev/null\n" + file + "\n");
            std::string out, err;
            ASSERT_TRUE(read_outputs(p.out, p.err, out, err, std::chrono::steady_clock::now() + child_deadline))
                << what;
            int status = 0;
            ASSERT_EQ(waitpid(p.pid, &status, 0), p.pid);
            p.pid = -1;
            // The notes without the prompts (a new file name is asked for).
            for (size_t at; (at = out.find(plot_file_prompt)) != std::string::npos;) {
                out.erase(at, plot_file_prompt.size());
            }
            if (found == Found::default_action) {
                EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << what << ": status " << status;
                EXPECT_EQ(out, " open: EPIPE") << what;
            } else {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << what << ": status " << status;
                EXPECT_EQ(out, std::string(" open: EPIPE, then: ") + (found == Found::ignored ? "EPIPE" : "handled"))
                    << what;
            }
        }
    }
    std::remove(file.c_str());
}

// The port kinds name their ports: what is written reaches the node behind COM1 or LPT1.
TEST(PlotChannel, PortKindsReachTheirPorts)
{
    const struct {
        int16_t kind;
        const char* port;
    } cases[] = {{plot_channel_serial, "COM1"}, {plot_channel_parallel, "LPT1"}};
    for (const auto& c : cases) {
        const std::string node = temp_path(std::string(c.port) + ".node");
        close(open(node.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));  // a port is reached, not created
        const ChildResult r = run_in_child([&] {
            if (!device_set_port_path(c.port, node)) _exit(3);
            plot_state = PlotState{};
            select_plot_channel(c.kind);
            plotter_write({"IN;"});
            close_plot_channel();
        });
        EXPECT_EQ(r.status, 200) << c.port << ": " << r.out;
        EXPECT_EQ(read_file(node), "IN;") << c.port;
        std::remove(node.c_str());
    }
}

// The same name again hands over what the buffer holds: a disk that is full by then stops
// the program at the selection, and the file keeps what fitted.
TEST(PlotChannel, ReopenWhoseHandOverFailsStops)
{
    const std::string a = temp_path("reopen_full.plt");
    const ChildResult r = run_in_child(
        [&] {
            plot_state = PlotState{};
            select_plot_channel(plot_channel_file);
            plotter_write({std::string_view(std::string(100, 'a'))});  // below the buffer's 128
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{50, RLIM_INFINITY};
            setrlimit(RLIMIT_FSIZE, &limit);
            select_plot_channel(plot_channel_reopen);
            say("not stopped");
        },
        a + "\n");
    EXPECT_EQ(r.status, 101);
    EXPECT_EQ(r.out.rfind(plot_file_prompt + "Runtime error 101 at ", 0), 0u) << r.out;
    EXPECT_EQ(read_file(a), std::string(50, 'a'));
    std::remove(a.c_str());
}

// The set-up by orientation: rotated, upright, and any other value, which sends no rotation
// and keeps the plot size as it was; with the plotter off nothing is sent or set.
TEST(PlotterSetup, ByOrientation)
{
    const struct {
        bool plotter_on;
        uint8_t orientation;
        const char* out;  // the stream, then plot_width, plot_height and paper_size
    } cases[] = {
        {true, 0, "IN;IP;IW;VS20;SP1RO90 10860 7910 4"},
        {true, 1, "IN;IP;IW;VS20;SP1 7910 10860 4"},
        {true, 2, "IN;IP;IW;VS20;SP1 1234 567 4"},
        {false, 0, " 1234 567 0"},
    };
    for (const auto& c : cases) {
        const ChildResult r = run_in_child(
            [&] {
                plot_state = PlotState{};
                select_plot_channel(plot_channel_file);  // the empty name: standard output
                plot_state.plotter_on = c.plotter_on;
                plot_state.orientation = c.orientation;
                plot_state.plot_width = 1234;
                plot_state.plot_height = 567;
                plotter_setup();
                close_plot_channel();
                // Appended: on " " + a temporary GCC 12 at -O2 sees a false overlap (-Wrestrict).
                std::string sizes;
                for (const int16_t v : {plot_state.plot_width, plot_state.plot_height, plot_state.paper_size}) {
                    sizes += ' ';
                    sizes += std::to_string(v);
                }
                say(sizes);
            },
            "\n");
        EXPECT_EQ(r.out, plot_file_prompt + c.out) << int(c.orientation) << (c.plotter_on ? "" : " plotter off");
    }
}

// A console that fills up in the middle of the prompt: the write that meets the full disk
// stops the program at once (its failed call is the last before the stop in the log), and
// the console holds the prompt up to there.
TEST(PlotChannel, PromptStopsAtTheWriteThatFails)
{
    const std::string console = temp_path("prompt_console.txt");
    const struct {
        rlim_t room;         // bytes the console takes
        const char* failed;  // the log line of the failing call
    } cases[] = {
        {0, "console_write_line \"\" error 101"},
        {1, "console_write_line \"\" error 101"},
        {2, "console_write_line \" Geben Sie Pfad und Name mit Erweiterung der Plotdatei ein:\" error 101"},
        {62, "console_write \" z.B.: A:\\\\logar1.dat:   \" error 101"},
    };
    for (const auto& c : cases) {
        int log_pipe[2];
        ASSERT_EQ(pipe(log_pipe), 0);
        const ChildResult r = run_in_child(
            [&] {
                const std::string log = "/dev/fd/" + std::to_string(log_pipe[1]);
                if (!record_open(log.c_str())) _exit(3);
                const int fd = open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                dup2(fd, 1);
                signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{c.room, RLIM_INFINITY};
                setrlimit(RLIMIT_FSIZE, &limit);
                plot_state = PlotState{};
                select_plot_channel(plot_channel_file);
            },
            "x.plt\n");
        close(log_pipe[1]);
        const std::string log = read_to_end(log_pipe[0]);
        close(log_pipe[0]);
        EXPECT_EQ(r.status, 101) << c.room;
        EXPECT_EQ(read_file(console), plot_file_prompt.substr(0, c.room)) << c.room;
        const size_t stop = log.rfind("runtime_error 101 ");
        ASSERT_NE(stop, std::string::npos) << log;
        const size_t failed = log.rfind('\n', stop - 2);
        EXPECT_EQ(log.substr(failed + 1, stop - failed - 2), c.failed) << c.room;
        size_t failures = 0;
        for (size_t at = log.find(" error 101\n"); at != std::string::npos; at = log.find(" error 101\n", at + 1))
            ++failures;
        EXPECT_EQ(failures, 1u) << c.room << ": the program went on after a failed write";
    }
    std::remove(console.c_str());
}

// No free handle: the open fails with 4, the stop message on the console.
TEST(PlotChannel, NoFreeHandle)
{
    for (const char* name : {"handles.plt", "NUL"}) {
        const std::string path = std::string(name) == "NUL" ? name : temp_path(name);
        unlink(path.c_str());
        const ChildResult r = run_in_child(
            [&] {
                plot_state = PlotState{};
                const int lowest = dup(0);
                close(lowest);
                const rlimit limit{rlim_t(lowest), rlim_t(lowest)};
                if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(98);
                select_plot_channel(plot_channel_file);
            },
            path + "\n");
        EXPECT_EQ(r.status, 4) << name;
        ASSERT_EQ(r.out.size(), plot_file_prompt.size() + 33) << name;
        EXPECT_EQ(r.out.substr(0, plot_file_prompt.size() + 21), plot_file_prompt + "Runtime error 004 at ") << name;
        EXPECT_EQ(r.out.substr(r.out.size() - 3), ".\r\n");
        if (path != "NUL") {
            EXPECT_EQ(file_size(path), -1);
        }
    }
}

// Writing to a channel that was never opened is error 103, file not open.
TEST(PlotChannel, WriteWithoutOpenChannel)
{
    const ChildResult r = run_in_child([] {
        plot_state = PlotState{};
        plotter_write({"IN;"});
    });
    EXPECT_EQ(r.status, 103);
    EXPECT_EQ(r.out.substr(0, 21), "Runtime error 103 at ");
}

}  // namespace
