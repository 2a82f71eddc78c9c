// The prompt's line from standard input on Linux: whatever kind of file standard input is.
#include "platform/system/console_input.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "platform/system/runtime.h"
#include "platform/system/write_all.h"

namespace {

// What a read gives of standard input, no more than what the line needs. Standard input
// is shared with the processes that started the program and with those that follow it,
// so nothing after the line end is consumed: a seekable input is read in big chunks and
// the offset put back behind the line end; a pipe is looked at with tee(2) into a pipe of
// our own and a socket with MSG_PEEK, and then exactly the line is read; a terminal in
// canonical mode gives one line a read. Anything else is read a byte at a time.
enum class InputKind { seekable, pipe, socket, line_at_a_time, byte_at_a_time };

InputKind input_kind(int fd)
{
    struct stat st {};
    if (fstat(fd, &st) != 0) return InputKind::byte_at_a_time;  // the read reports the error
    if (S_ISFIFO(st.st_mode)) return InputKind::pipe;
    if (S_ISSOCK(st.st_mode)) return InputKind::socket;
    if (lseek(fd, 0, SEEK_CUR) >= 0) return InputKind::seekable;
    termios mode{};
    if (tcgetattr(fd, &mode) == 0 && (mode.c_lflag & ICANON)) return InputKind::line_at_a_time;
    return InputKind::byte_at_a_time;
}

constexpr size_t read_chunk = 65536;

struct ReadBuffer {
    char bytes[read_chunk];
};

ReadBuffer console_read_buffer;

// One read of at most count bytes, retried when interrupted and waited for when a
// non-blocking input has nothing yet: the count, 0 at the end of input, or -errno.
ssize_t read_some(int fd, char* into, size_t count, int flags_for_recv = -1)
{
    for (;;) {
        const ssize_t n = flags_for_recv < 0 ? read(fd, into, count) : recv(fd, into, count, flags_for_recv);
        if (n >= 0) return n;
        if (errno == EINTR && runtime_break_came()) return -EINTR;  // the terminal's Ctrl+C
        if (errno == EINTR) continue;
        if (errno != EAGAIN) return -errno;
        system_wait_ready(fd, POLLIN);
    }
}

// Reads exactly count bytes that a peek has shown to be there.
int consume(int fd, char* into, size_t count)
{
    while (count > 0) {
        const ssize_t n = read_some(fd, into, count);
        if (n < 0) return int(-n);
        if (n == 0) return 0;  // someone else took them: the line ends here
        into += n;
        count -= size_t(n);
    }
    return 0;
}

// The line from a pipe: tee(2) copies what is waiting into a pipe of our own without
// consuming it; the line's part of it is then read from standard input.
int read_line_from_pipe(int fd, LineReader& r)
{
#ifdef __EMSCRIPTEN__
    // WebAssembly's C library has no tee(2): such an input is read a byte at a time.
    static_cast<void>(fd);
    static_cast<void>(r);
    return -1;
#else
    int peek[2];
    if (pipe2(peek, O_CLOEXEC) != 0) return -1;  // no pipe: a byte at a time
    char* buffer = console_read_buffer.bytes;
    int err = 0;
    for (bool done = false; !done;) {
        ssize_t n = tee(fd, peek[1], read_chunk, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            system_wait_ready(fd, POLLIN);
            continue;
        }
        if (n < 0) {
            err = errno == EINVAL ? -1 : errno;  // EINVAL: tee cannot look at it
            break;
        }
        if (n == 0) break;  // the end of input
        n = read_some(peek[0], buffer, size_t(n));
        if (n <= 0) {
            err = n < 0 ? int(-n) : -1;
            break;
        }
        const size_t taken = take_line(r, buffer, size_t(n), done);
        if ((err = consume(fd, buffer, taken)) != 0) break;
    }
    close(peek[0]);
    close(peek[1]);
    return err;
#endif
}

}  // namespace

int runtime_read_line(int fd, Text255& line)
{
    LineReader r{line, 0, false};
    char* buffer = console_read_buffer.bytes;
    const InputKind kind = input_kind(fd);
    if (kind == InputKind::pipe) {
        const int err = read_line_from_pipe(fd, r);
        if (err >= 0) return err;
    }
    const size_t chunk = kind == InputKind::byte_at_a_time || kind == InputKind::pipe ? 1 : read_chunk;
    for (bool done = false; !done;) {
        const ssize_t n = read_some(fd, buffer, chunk, kind == InputKind::socket ? MSG_PEEK : -1);
        if (n < 0) return int(-n);
        if (n == 0) return 0;
        const size_t taken = take_line(r, buffer, size_t(n), done);
        if (kind == InputKind::socket) {
            if (const int err = consume(fd, buffer, taken)) return err;
        } else if (kind == InputKind::seekable && taken < size_t(n)) {
            lseek(fd, off_t(taken) - off_t(n), SEEK_CUR);
        }
    }
    return 0;
}
