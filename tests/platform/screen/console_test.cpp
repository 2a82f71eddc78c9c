// Console text I/O, its error numbers, and the run-time stop.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <string>

#include "platform/base/text.h"
#include "platform/screen/console.h"
#include "platform/system/runtime.h"
#include "platform/system/write_all.h"
#include "tests/support/child_process.h"

// Runs console reads, writes and program stops in child processes and compares exit status and
// captured output with fixed expectations, while the fixed-length text and the error number table
// are checked in the test process itself. A child is needed because the operations act on
// descriptors 0 and 1 or end the program. Bodies usually pass error numbers back through the exit
// status, so 0 means that nothing failed. Two tests put a pseudo-terminal in place of a standard
// descriptor. The symbol declared here is the linker's start of the program image, from which the
// stop cases build their addresses.
extern "C" const char __executable_start;

namespace {

// The brackets make empty lines visible: two reads at end of input give "[][]", with no error text
// because end of input counts as error 0.
std::string read_lines(int count)
{
    std::string out;
    Text255 line;
    for (int i = 0; i < count; ++i) {
        const int err = console_read_line(line);
        out += '[';
        out += line.view();
        out += ']';
        if (err != 0) out += "error " + std::to_string(err);
    }
    return out;
}

struct ReadCase {
    const char* name;
    std::string input;
    int lines;
    std::string expected;
};

// The cut cases sit on both sides of the 255-character limit. After 254 letters the carriage
// return would be character 255 and still fit, yet it must go with the line end; after 255 letters
// it is already past the cut. In the long line the three b's are dropped, and the next read starts
// at "next".
const ReadCase read_cases[] = {
    {"two_lines", "abc\nxyz\n", 2, "[abc][xyz]"},
    {"last_line_without_end", "abc\nxyz", 2, "[abc][xyz]"},
    {"end_of_input", "", 2, "[][]"},
    {"empty_line", "\nnext\n", 2, "[][next]"},
    {"nothing_trimmed_cr_lf_ends_the_line", " a \r\n", 1, "[ a ]"},
    {"cr_without_lf_kept", "a\rb\n c\r", 2, "[a\rb][ c\r]"},
    {"cr_lf_at_the_cut", std::string(254, 'a') + "\r\n" + std::string(255, 'b') + "\r\n", 2,
     std::string("[").append(254, 'a').append("][").append(255, 'b').append("]")},
    {"long_line_cut_rest_dropped", std::string(255, 'a') + "bbb\nnext\n", 2,
     std::string("[").append(255, 'a').append("][next]")},
    {"code_page_bytes", "\x8E\xE1\n", 1, "[\x8E\xE1]"},
};

// googletest finds this by argument lookup and prints the case's name in failures instead of a
// dump of the struct.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ReadTable : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadTable, ReadsOneLineAtATime)
{
    const ReadCase& c = GetParam();
    const ChildResult r = run_in_child(
        [&] {
            const std::string got = read_lines(c.lines);
            // Written past the console routines, so a fault in console output cannot disturb a
            // test of input.
            system_write_all(1, got.data(), got.size());
            runtime_halt(0);
        },
        c.input);
    // A body that merely returned would give 200, so 0 also shows that runtime_halt ended the
    // child.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Console, ReadTable, ::testing::ValuesIn(read_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Console, WritesTextAndLineEnds)
{
    const ChildResult r = run_in_child([] {
        const int a = console_write(" z.B.: A:\\logar1.dat:   ");
        const int b = console_write_line("");
        const int c = console_write_line("\x8E\x99");
        console_clear_screen();  // not a terminal: nothing written
        // Three successful writes give 0 * 100 + 0 * 10 + 0 = 0.
        runtime_halt(a * 100 + b * 10 + c);
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, " z.B.: A:\\logar1.dat:   \n\x8E\x99\n");
}

// A text longer than its string keeps its first characters, assigned or appended.
TEST(Text, LongerTextKeepsItsFirstCharacters)
{
    FixedText<4> t{};
    text_assign("abcdef", t);
    EXPECT_EQ(t.view(), "abcd");
    text_assign("ab", t);
    // Two places are free, so only "cd" of "cdef" goes in; the append to the full text below must
    // change nothing.
    text_append("cdef", t);
    EXPECT_EQ(t.view(), "abcd");
    text_append("x", t);
    EXPECT_EQ(t.view(), "abcd");
}

// Typed at a terminal: each read takes one line, the line end dropped, and the next line
// stays for the next read.
TEST(Console, ReadsTypedLinesFromATerminal)
{
    // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process.
    // grantpt and unlockpt must come before the slave side is opened.
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const int slave = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(slave, 0);
    const char typed[] = "C:\\PLOT.DAT\nsecond\n";
    // Both lines wait in the terminal before the child starts, so a first read that took too much
    // would leave the second one short. The - 1 leaves out the string's terminating zero.
    ASSERT_EQ(write(master, typed, sizeof typed - 1), ssize_t(sizeof typed - 1));
    const ChildResult r = run_in_child([&] {
        // Replaces the empty input that run_in_child set up; standard output still goes to r.out.
        dup2(slave, 0);
        Text255 first, second;
        const int a = console_read_line(first);
        const int b = console_read_line(second);
        const std::string shown = std::string(first.view()) + "|" + std::string(second.view()) + "|";
        if (write(1, shown.data(), shown.size()) < 0) _exit(3);
        _exit(a * 10 + b);
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "C:\\PLOT.DAT|second|");
    close(slave);
    close(master);
}

// On a terminal the clear is the cursor's home and the erase of the screen.
TEST(Console, ClearScreenOnATerminal)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const int slave = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);  // kept open: the output stays readable
    ASSERT_GE(slave, 0);
    const ChildResult r = run_in_child([&] {
        // Output now goes to the terminal, so it is read from the master below and not from r.out.
        dup2(slave, 1);
        console_clear_screen();
        _exit(0);
    });
    EXPECT_EQ(r.status, 0);
    std::string shown;
    pollfd ready{master, POLLIN, 0};
    char chunk[64];
    // Waits at most a second for each piece, since the sequence may arrive in parts. The loop ends
    // at 7 bytes: three for the cursor's home and four for the erase.
    while (poll(&ready, 1, 1000) > 0) {
        const ssize_t n = read(master, chunk, sizeof chunk);
        if (n <= 0) break;
        shown.append(chunk, size_t(n));
        if (shown.size() >= 7) break;
    }
    EXPECT_EQ(shown, "\x1b[H\x1b[2J");
    close(slave);
    close(master);
}

TEST(Console, FailedWritesGiveRuntimeErrorNumbers)
{
    const ChildResult full = run_in_child([] {
        // Each write to /dev/full fails with ENOSPC, which becomes 101; the closed descriptors
        // below fail with EBADF, which becomes 103.
        const int fd = open("/dev/full", O_WRONLY);
        dup2(fd, 1);
        const int number = console_write_line("x");
        _exit(number);
    });
    EXPECT_EQ(full.status, 101);
    const ChildResult closed = run_in_child([] {
        close(1);
        const int number = console_write("x");
        _exit(number);
    });
    EXPECT_EQ(closed.status, 103);
    const ChildResult unreadable = run_in_child([] {
        close(0);
        Text255 line;
        _exit(console_read_line(line));
    });
    EXPECT_EQ(unreadable.status, 103);
}

TEST(RuntimeErrorNumbers, Table)
{
    EXPECT_EQ(runtime_io_error_number(ENOENT, true), 3);
    EXPECT_EQ(runtime_io_error_number(EMFILE, true), 4);
    EXPECT_EQ(runtime_io_error_number(EACCES, true), 5);
    EXPECT_EQ(runtime_io_error_number(ENOSPC, true), 101);
    EXPECT_EQ(runtime_io_error_number(EBADF, false), 103);
    EXPECT_EQ(runtime_io_error_number(ENXIO, true), 152);  // a socket or a node without its driver
    EXPECT_EQ(runtime_io_error_number(ENODEV, true), 152);
    // EIO is the one error tried with both values of the flag, and the flag alone decides between
    // 160 and 161.
    EXPECT_EQ(runtime_io_error_number(EIO, true), 160);
    EXPECT_EQ(runtime_io_error_number(EIO, false), 161);
}

// The offset counts from the start of the program image. The message prints it as two 16-bit
// halves, so 0x12345 becomes 0001:2345, and pads the number to three digits, so 5 becomes 005.
struct StopCase {
    int number;
    uintptr_t offset;
    const char* text;
};

const StopCase stop_cases[] = {
    {101, 0x12345, "Runtime error 101 at 0001:2345.\r\n"},
    {5, 0xABCDEF, "Runtime error 005 at 00AB:CDEF.\r\n"},
    {160, 0x42, "Runtime error 160 at 0000:0042.\r\n"},
};

TEST(RuntimeError, StopsAtOnceWithTheMessage)
{
    for (const StopCase& c : stop_cases) {
        const ChildResult r = run_in_child([&] {
            // Would add its text to the output if runtime_error went through the normal exit.
            std::atexit([] { system_write_all(1, "exit procedure", 14); });
            runtime_error(c.number, &__executable_start + c.offset);
        });
        EXPECT_EQ(r.status, c.number);
        EXPECT_EQ(r.out, c.text) << "no exit procedure runs";
    }
}

TEST(RuntimeError, CallerAddressLiesInTheProgram)
{
    const ChildResult r = run_in_child([] { runtime_error(160, RUNTIME_CALLER_ADDRESS); });
    EXPECT_EQ(r.status, 160);
    // The address changes with the build, so only the form is fixed: 21 characters up to the
    // address, 9 for the address, and 3 for the full stop and line end.
    ASSERT_EQ(r.out.size(), 33u);
    EXPECT_EQ(r.out.substr(0, 21), "Runtime error 160 at ");
    EXPECT_NE(r.out.substr(21, 9), "0000:0000");
}

TEST(RuntimeHalt, RunsExitProcedures)
{
    const ChildResult r = run_in_child([] {
        std::atexit([] { system_write_all(1, "exit procedure", 14); });
        // Unlike runtime_error, this must run the atexit procedures and still hand its number on
        // as the exit status.
        runtime_halt(7);
    });
    EXPECT_EQ(r.status, 7);
    EXPECT_EQ(r.out, "exit procedure");
}

}  // namespace
