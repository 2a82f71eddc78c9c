// The plot program as a hostile environment runs it, each case a real process: signals
// at the prompt, during the drawing and in the final wait; file-size and handle limits;
// streams of every kind (non-blocking pipes, FIFOs, sockets, devices, closed standard
// descriptors). Whatever the program handed over, the plot holds exactly once and in
// order: a prefix of the golden stream.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/prompt.h"
#include "tests/support/run_process.h"

namespace {

const std::string source_dir = INTERSECT_SOURCE_DIR_PATH;
const std::string plot_harness = INTERSECT_PLOT_MEMORY_PATH;
const std::string screen_harness = INTERSECT_MEMORY_PATH;
const std::string& prompt = plot_file_prompt;
const std::string golden = read_file(source_dir + "/tests/golden/intersect-plot-o0.plt");

using Clock = std::chrono::steady_clock;

// Polls cond every 5 ms for at most `seconds`.
bool wait_until(const std::function<bool()>& cond, double seconds = 10)
{
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (!cond()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The child's scheduling state from /proc: 'S' while it waits in a system call.
char state_of(pid_t pid)
{
    std::istringstream in(read_file("/proc/" + std::to_string(pid) + "/stat"));
    std::string field;
    in >> field >> field >> field;  // pid, (comm), state; comm has no space here
    return field.empty() ? '?' : field[0];
}

// Whether the child sleeps in poll(2). Where /proc names the kernel function it sleeps in
// (wchan), that must be poll's; where it does not, the state alone tells ('S').
bool waits_in_poll(pid_t pid)
{
    if (state_of(pid) != 'S') return false;
    const std::string wchan = read_file("/proc/" + std::to_string(pid) + "/wchan");
    return wchan == "<missing>" || wchan == "0" || wchan.find("poll") != std::string::npos;
}

long file_size(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? long(st.st_size) : -1;
}

// True on a cross-build, where every harness runs under the emulator.
const bool emulated = !emulator_command.empty();

// Starts a harness (through the emulator on a cross-build: the pid is the emulator's) with
// the descriptors given as its standard input and output (-1: left closed); every other
// descriptor of the test is closed on exec. No core files.
pid_t spawn(const std::string& program, const std::vector<std::string>& args, int in, int out,
            const std::function<void()>& before_exec = {})
{
    const pid_t pid = fork();
    if (pid != 0) return pid;
    if (in >= 0)
        dup2(in, 0);
    else
        close(0);
    if (out >= 0)
        dup2(out, 1);
    else
        close(1);
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    if (before_exec) before_exec();
    exec_program(program, args);
    _exit(127);
}

// Waits for the child at most `seconds`; one that overstays is killed. The wait status,
// or -1 for a child that had to be killed.
int wait_within(pid_t pid, double seconds = 20)
{
    int status = 0;
    if (wait_until([&] { return waitpid(pid, &status, WNOHANG) == pid; }, seconds)) return status;
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

int exit_status(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

// Everything a non-blocking read end gives until its writers are gone, within a limit.
std::string drain(int fd, double seconds = 20)
{
    std::string got;
    char chunk[4096];
    wait_until(
        [&] {
            pollfd p{fd, POLLIN, 0};
            poll(&p, 1, 50);
            const ssize_t n = read(fd, chunk, sizeof chunk);
            if (n > 0) got.append(chunk, size_t(n));
            return n == 0;
        },
        seconds);
    return got;
}

// An empty directory of the test's own, in the test program's scratch folder (removed when
// the program ends).
std::string fresh_dir(const std::string& name)
{
    static const std::string all = temp_path("hostile");
    mkdir(all.c_str(), 0777);
    const std::string dir = all + "/" + name;
    EXPECT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0) << dir;
    mkdir(dir.c_str(), 0777);
    return dir;
}

// A pipe of one page (4096 bytes), both ends closed on exec.
void small_pipe(int fds[2])
{
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    fcntl(fds[1], F_SETPIPE_SZ, 4096);
}

// Fills the pipe until only `room` bytes are free.
void fill_pipe(int write_end, size_t room)
{
    const int pipe_size = fcntl(write_end, F_GETPIPE_SZ);
    const std::string filler(size_t(pipe_size) - room, '#');
    ASSERT_EQ(write(write_end, filler.data(), filler.size()), ssize_t(filler.size()));
}

void set_nonblocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

std::string signal_name(int sig) { return sigabbrev_np(sig) ? sigabbrev_np(sig) : std::to_string(sig); }

bool is_golden_prefix(const std::string& got)
{
    return got.size() <= golden.size() && golden.compare(0, got.size(), got) == 0;
}

// ---------------------------------------------------------------------------------------
// Signals

enum class Moment { prompt, drawing, final_wait };

// Each signal that ends a program by default, at each moment: the plot holds what was
// handed over, exactly once, and the parent sees the signal as the status. At the prompt
// nothing is open but the unwritten parallel port; during the drawing the signal meets a
// hand-over that a FIFO's full pipe holds up, which must come out whole once the reader
// reads on; in the final wait a file channel's buffer holds the stream's last 32 bytes.
TEST(SignalEnd, EachSignalAtEachMoment)
{
    ASSERT_EQ(golden.size(), 2592u);
    const int signals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGUSR1, SIGALRM, SIGXCPU, SIGRTMIN + 1};
    const std::string dir = fresh_dir("signals");
    const size_t room = 1000;  // what the FIFO's pipe takes before the drawing's write that waits
    for (const Moment moment : {Moment::prompt, Moment::drawing, Moment::final_wait}) {
        for (const int sig : signals) {
            const std::string what = signal_name(sig) + (moment == Moment::prompt    ? " at the prompt"
                                                         : moment == Moment::drawing ? " during the drawing"
                                                                                     : " in the final wait");
            const std::string plot = dir + "/" + signal_name(sig) + std::to_string(int(moment)) + ".plt";
            int in[2], out[2];
            ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
            ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
            int fifo_reader = -1;
            if (moment == Moment::drawing) {
                ASSERT_EQ(mkfifo(plot.c_str(), 0600), 0);
                fifo_reader = open(plot.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                ASSERT_GE(fifo_reader, 0);
                fcntl(fifo_reader, F_SETPIPE_SZ, 4096);
                const int filler = open(plot.c_str(), O_WRONLY | O_CLOEXEC);
                fill_pipe(filler, room);
                close(filler);
            }
            const pid_t pid = spawn(plot_harness, {"--hold"}, in[0], out[1]);
            close(in[0]);
            close(out[1]);
            set_nonblocking(out[0]);
            if (moment != Moment::prompt) {
                const std::string answer = plot + "\n";
                ASSERT_EQ(write(in[1], answer.data(), answer.size()), ssize_t(answer.size()));
            }
            const auto waiting = [&] {
                if (state_of(pid) != 'S') return false;
                int queued = 0;
                switch (moment) {
                case Moment::prompt: return true;
                case Moment::drawing: return ioctl(fifo_reader, FIONREAD, &queued) == 0 && queued > 4096 - 128;
                case Moment::final_wait: return file_size(plot) == 2560;
                }
                return false;
            };
            const bool reached = wait_until(waiting);
            EXPECT_TRUE(reached) << what;
            kill(pid, sig);
            std::string received;
            if (moment == Moment::drawing) {
                // The hand-over waits for the reader, the program with it; a program that
                // ended at the signal would have dropped that hand-over.
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                EXPECT_EQ(state_of(pid), 'S') << what << ": the hand-over under way was not waited for";
                received = drain(fifo_reader);
                close(fifo_reader);
            }
            const int status = wait_within(pid);
            const std::string out_text = drain(out[0]);
            close(in[1]);
            close(out[0]);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << what << ": status " << status;
            EXPECT_EQ(out_text, prompt) << what;
            switch (moment) {
            case Moment::prompt: EXPECT_EQ(file_size(plot), -1) << what << ": no plot file before the name"; break;
            case Moment::drawing: {
                const std::string filler(4096 - room, '#');
                ASSERT_EQ(received.substr(0, filler.size()), filler) << what;
                const std::string stream = received.substr(filler.size());
                EXPECT_TRUE(is_golden_prefix(stream)) << what << ": " << stream.size() << " bytes";
                EXPECT_GT(stream.size(), room) << what << ": the waiting hand-over came out";
                EXPECT_LT(stream.size(), golden.size()) << what << ": stopped during the drawing";
                break;
            }
            case Moment::final_wait:
                EXPECT_TRUE(read_file(plot) == golden) << what << ": " << file_size(plot) << " bytes";
                break;
            }
        }
    }
}

// A stop of the traced program at the entry or the end of a write(2) to the plot file:
// the count asked for, and at the end the count written.
struct WriteStop {
    bool at_entry;
    uint64_t asked;
    int64_t written;
};

// Traces the program (ptrace), stopped by its own SIGSTOP after PTRACE_TRACEME, from
// system call to system call, and calls at_write at the entry and at the end of each
// write(2) to `path`; once that returns true the program runs on untraced. False where it
// cannot be traced (an emulator, a sandbox) or ends first.
bool trace_writes_to(pid_t pid, const std::string& path, const std::function<bool(const WriteStop&)>& at_write)
{
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) return false;  // its own SIGSTOP
    ptrace(PTRACE_SETOPTIONS, pid, 0, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL | PTRACE_O_TRACEEXEC);
    bool to_path = false;
    uint64_t asked = 0;
    int pass_on = 0;
    const auto end = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < end) {
        if (ptrace(PTRACE_SYSCALL, pid, 0, pass_on) != 0 || waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) {
            return false;
        }
        pass_on = 0;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            if (WSTOPSIG(status) != SIGTRAP) pass_on = WSTOPSIG(status);  // not the exec's own stop
            continue;
        }
        __ptrace_syscall_info info{};
        if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info) <= 0) return false;
        bool done = false;
        if (info.op == PTRACE_SYSCALL_INFO_ENTRY) {
            char target[512];
            const std::string fd = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(info.entry.args[0]);
            const ssize_t n = readlink(fd.c_str(), target, sizeof target);
            to_path = info.entry.nr == SYS_write && n > 0 && std::string(target, size_t(n)) == path;
            asked = info.entry.args[2];
            done = to_path && at_write({true, asked, 0});
        } else if (info.op == PTRACE_SYSCALL_INFO_EXIT && to_path) {
            done = at_write({false, asked, info.exit.rval});
        }
        if (done) return ptrace(PTRACE_DETACH, pid, 0, 0) == 0;
    }
    return false;
}

// The program traced up to the end of its second hand-over to the plot file; then, after
// `steps` single instructions, it gets the signal and runs on untraced.
bool signal_after_second_hand_over(pid_t pid, const std::string& plot, long steps, int sig)
{
    int hand_overs = 0;
    bool stepped = true;
    const bool traced = trace_writes_to(pid, plot, [&](const WriteStop& w) {
        if (w.at_entry || ++hand_overs < 2) return false;
        for (long i = 0; i < steps && stepped; ++i) {
            int status = 0;
            stepped = ptrace(PTRACE_SINGLESTEP, pid, 0, 0) == 0 && waitpid(pid, &status, 0) == pid;
        }
        if (stepped) kill(pid, sig);
        return true;
    });
    return traced && stepped;
}

// During the drawing to a regular file: a signal right at the end of a hand-over lets
// the file hold the two hand-overs once, not the buffer twice; a signal a few thousand
// instructions later, while the buffer fills again, hands over what it holds by then.
TEST(SignalEnd, DuringTheDrawingToAFile)
{
    // Checked before the child starts: its SIGSTOP would never be reported untraced.
    if (emulated) {
        GTEST_SKIP() << "qemu-user does not emulate ptrace(2) for the emulated test, and single steps "
                        "of the emulator would count host instructions, not the program's";
    }
    const std::string dir = fresh_dir("traced");
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    for (const int sig : {SIGTERM, SIGHUP}) {
        for (const long steps : {0L, 3000L}) {
            const std::string what = signal_name(sig) + " after " + std::to_string(steps) + " instructions";
            const std::string plot = dir + "/" + signal_name(sig) + std::to_string(steps) + ".plt";
            int in[2];
            ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
            const std::string answer = plot + "\n";
            ASSERT_EQ(write(in[1], answer.data(), answer.size()), ssize_t(answer.size()));
            close(in[1]);
            const pid_t pid = spawn(plot_harness, {"--hold"}, in[0], null, [] {
                ptrace(PTRACE_TRACEME, 0, 0, 0);
                raise(SIGSTOP);
            });
            close(in[0]);
            const bool traced = signal_after_second_hand_over(pid, plot, steps, sig);
            if (!traced) kill(pid, SIGKILL);
            const int status = wait_within(pid);
            if (!traced) GTEST_SKIP() << "the program cannot be traced here";
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << what << ": status " << status;
            const std::string got = read_file(plot);
            EXPECT_TRUE(is_golden_prefix(got)) << what << ": " << got.size() << " bytes";
            if (steps == 0) {
                EXPECT_EQ(got.size(), 256u) << what;
            } else {
                EXPECT_GT(got.size(), 256u) << what << ": the partial buffer was lost";
                EXPECT_LT(got.size(), golden.size()) << what;
            }
        }
    }
    close(null);
}

// A signal the parent ignores stays ignored (nohup); a hand-over that a stalled reader
// holds up is waited for through a second signal too, and SIGKILL ends it.
TEST(SignalEnd, IgnoredStaysIgnoredAndAStalledHandOverYieldsToSigkill)
{
    const std::string dir = fresh_dir("signals2");
    const std::string plot = dir + "/nohup.plt";
    int in[2];
    ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
    const std::string answer = plot + "\n";
    ASSERT_EQ(write(in[1], answer.data(), answer.size()), ssize_t(answer.size()));
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t nohup = spawn(plot_harness, {"--hold"}, in[0], null, [] { signal(SIGHUP, SIG_IGN); });
    close(in[0]);
    close(in[1]);
    EXPECT_TRUE(wait_until([&] { return file_size(plot) == 2560 && state_of(nohup) == 'S'; }));
    kill(nohup, SIGHUP);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(waitpid(nohup, nullptr, WNOHANG), 0) << "SIGHUP ended a program that ignores it";
    kill(nohup, SIGTERM);
    const int status = wait_within(nohup);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_TRUE(read_file(plot) == golden);

    // A FIFO nobody reads: the first write waits for ever. The first signal waits for that
    // hand-over, and so does a second one; SIGKILL ends the program at once.
    const std::string fifo = dir + "/stalled.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int filler = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    const char byte = '#';
    while (write(filler, &byte, 1) == 1) {}
    ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
    const std::string fifo_answer = fifo + "\n";
    ASSERT_EQ(write(in[1], fifo_answer.data(), fifo_answer.size()), ssize_t(fifo_answer.size()));
    const pid_t stalled = spawn(plot_harness, {"--hold"}, in[0], null);
    close(in[0]);
    close(in[1]);
    EXPECT_TRUE(wait_until([&] { return state_of(stalled) == 'S'; }));
    kill(stalled, SIGTERM);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(waitpid(stalled, nullptr, WNOHANG), 0) << "the waiting hand-over was dropped";
    kill(stalled, SIGHUP);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(waitpid(stalled, nullptr, WNOHANG), 0) << "a second signal cut the waiting hand-over short";
    kill(stalled, SIGKILL);
    const int killed = wait_within(stalled, 5);
    EXPECT_TRUE(WIFSIGNALED(killed) && WTERMSIG(killed) == SIGKILL) << killed;
    close(reader);
    close(filler);
    close(null);
}

// The plot program in its final wait, its file channel's buffer holding the stream's
// last 32 bytes; before_exec runs in the child before the exec. The pid, or -1.
pid_t start_in_final_wait(const std::string& plot, const std::function<void()>& before_exec = {})
{
    int in[2];
    if (pipe2(in, O_CLOEXEC) != 0) return -1;
    const std::string answer = plot + "\n";
    if (write(in[1], answer.data(), answer.size()) != ssize_t(answer.size())) return -1;
    close(in[1]);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t pid = spawn(plot_harness, {"--hold"}, in[0], null, before_exec);
    close(in[0]);
    close(null);
    if (!wait_until([&] { return file_size(plot) == 2560 && state_of(pid) == 'S'; })) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
}

// Spins for the given time: two signals that far apart, closer than a sleep can make it.
void spin_for(std::chrono::microseconds gap)
{
    const auto end = Clock::now() + gap;
    while (Clock::now() < end) {}
}

// Two terminating signals close together (a service manager's SIGTERM and then SIGHUP, a
// user who presses twice): the second waits while the first hands the buffer over, and
// the program ends by the first it received. Where both are pending at once, the kernel
// delivers the lower-numbered first, to a program without handlers too: so SIGHUP then
// SIGTERM must end by SIGHUP, SIGTERM then SIGHUP by either. A race: each ordering runs
// 40 times.
TEST(SignalEnd, TwoSignalsCloseTogether)
{
    const std::string dir = fresh_dir("two");
    const struct {
        int first, second;
        std::chrono::microseconds gap;
        int ends_by;  // 0: by either
    } cases[] = {
        {SIGTERM, SIGHUP, std::chrono::microseconds(0), 0},
        {SIGHUP, SIGTERM, std::chrono::microseconds(0), SIGHUP},
        {SIGTERM, SIGTERM, std::chrono::microseconds(30), SIGTERM},
    };
    for (const auto& c : cases) {
        const std::string what = signal_name(c.first) + " then " + signal_name(c.second);
        int complete = 0, by_first = 0;
        constexpr int runs = 40;
        for (int run = 0; run < runs; ++run) {
            const std::string plot = dir + "/" + std::to_string(run) + ".plt";
            const pid_t pid = start_in_final_wait(plot);
            ASSERT_GT(pid, 0) << what << ": the final wait was not reached";
            kill(pid, c.first);
            spin_for(c.gap);
            kill(pid, c.second);
            const int status = wait_within(pid);
            ASSERT_TRUE(WIFSIGNALED(status)) << what << ": status " << status;
            const int sig = WTERMSIG(status);
            EXPECT_TRUE(sig == c.first || sig == c.second) << what << ": ended by " << signal_name(sig);
            if (c.ends_by == 0 || sig == c.ends_by) ++by_first;
            if (read_file(plot) == golden) ++complete;
            unlink(plot.c_str());
        }
        EXPECT_EQ(complete, runs) << what << ": runs with the whole plot";
        EXPECT_EQ(by_first, runs) << what << ": runs that ended by the first signal";
    }
}

// Signals the parent chose: started with SIGTERM blocked and pending, the program keeps
// the mask as it found it (the SIGTERM stays pending) and SIGHUP ends it with the plot
// complete. A SIGFPE that another process sends (kill, sigqueue) raised no instruction: an
// ordinary terminating signal, the plot complete and no run-time error; one the parent
// ignored stays ignored.
TEST(SignalEnd, BlockedAndSentSignals)
{
    const std::string dir = fresh_dir("blocked");
    const auto block_and_raise_term = [] {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGTERM);
        sigprocmask(SIG_BLOCK, &set, nullptr);
        kill(getpid(), SIGTERM);
    };
    const auto ignore_fpe = [] {
        signal(SIGFPE, SIG_IGN);
        // Under AddressSanitizer its runtime would take SIGFPE over before main.
        const char* asan = std::getenv("ASAN_OPTIONS");
        setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":handle_sigfpe=0").c_str(), 1);
    };
    const auto send = [](pid_t pid, int sig) { kill(pid, sig); };
    const auto queue = [](pid_t pid, int sig) { sigqueue(pid, sig, sigval{7}); };
    const struct {
        const char* what;
        std::function<void()> before_exec;
        int sig;
        std::function<void(pid_t, int)> deliver;
        int ends_by;  // 0: the signal is ignored, SIGTERM then ends the program
    } cases[] = {
        {"SIGHUP with SIGTERM blocked and pending", block_and_raise_term, SIGHUP, send, SIGHUP},
        {"kill -FPE", {}, SIGFPE, send, SIGFPE},
        {"sigqueue SIGFPE", {}, SIGFPE, queue, SIGFPE},
        {"kill -FPE, ignored by the parent", ignore_fpe, SIGFPE, send, 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string plot = dir + "/" + std::to_string(++n) + ".plt";
        const pid_t pid = start_in_final_wait(plot, c.before_exec);
        ASSERT_GT(pid, 0) << c.what << ": the final wait was not reached";
        if (c.sig == SIGHUP && !emulated) {
            // The mask and the pending signal as the parent left them, here in the wait (an
            // emulator's own mask is not the program's).
            const std::string status = read_file("/proc/" + std::to_string(pid) + "/status");
            const auto mask_of = [&](const std::string& field) {
                const size_t at = status.find("\n" + field + ":\t");
                return at == std::string::npos ? 0ULL : std::stoull(status.substr(at + field.size() + 3), nullptr, 16);
            };
            const unsigned long long term = 1ULL << (SIGTERM - 1);
            EXPECT_EQ(mask_of("SigBlk") & term, term) << c.what << ": SIGTERM was unblocked";
            EXPECT_EQ((mask_of("SigPnd") | mask_of("ShdPnd")) & term, term) << c.what << ": SIGTERM is not pending";
        }
        c.deliver(pid, c.sig);
        if (c.ends_by == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << c.what << ": ended the program";
            kill(pid, SIGTERM);
        }
        const int status = wait_within(pid);
        const int ends_by = c.ends_by == 0 ? SIGTERM : c.ends_by;
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == ends_by) << c.what << ": status " << status;
        EXPECT_TRUE(read_file(plot) == golden) << c.what << ": " << file_size(plot) << " bytes";
    }
}

// ---------------------------------------------------------------------------------------
// Limits

const std::regex stop_message(R"(Runtime error (\d{3}) at [0-9A-F]{4}:[0-9A-F]{4}\.\r\n)");

// A file-size limit gives 101 whatever the parent did with SIGXFSZ, with the file holding
// every byte of the stream that fits under the limit, as a full disk would take them: the
// hand-overs before the failing one and as much of that one as the limit let through. A
// handle limit gives 4. The stop message
// follows the prompt, unless the console's own file is the one at its limit.
TEST(Limits, FileSizeAndHandles)
{
    const std::string dir = fresh_dir("limits");
    const struct {
        const char* what;
        int resource;
        rlim_t limit;
        bool parent_ignores_xfsz;
        bool console_to_file;  // standard output a file under the same limit
        int number;
        long kept;  // bytes of the stream the plot file holds; -1: no file
    } cases[] = {
        {"a short write", RLIMIT_FSIZE, 1000, false, false, 101, 1000},
        {"one byte into the second hand-over", RLIMIT_FSIZE, 129, false, false, 101, 129},
        {"a short write, SIGXFSZ ignored by the parent", RLIMIT_FSIZE, 1000, true, false, 101, 1000},
        {"whole hand-overs up to the limit", RLIMIT_FSIZE, 1024, false, false, 101, 1024},
        {"only the close's hand-over fails", RLIMIT_FSIZE, 2560, false, false, 101, 2560},
        {"the prompt's own file full", RLIMIT_FSIZE, 50, false, true, 101, -1},
        // Lowered once the program waits at the prompt: the loader needs a handle of its own.
        {"no handle free", RLIMIT_NOFILE, 3, false, false, 4, -1},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string plot = dir + "/limit" + std::to_string(++n) + ".plt";
        const std::string console = dir + "/console" + std::to_string(n) + ".txt";
        int in[2];
        ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
        const bool after_exec = c.resource == RLIMIT_NOFILE;
        int out[2] = {-1, -1};
        int out_fd;
        if (c.console_to_file) {
            out_fd = open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        } else {
            ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
            out_fd = out[1];
        }
        const rlimit limit{c.limit, c.limit};
        const pid_t pid = spawn(plot_harness, {"--key", "13"}, in[0], out_fd, [&] {
            signal(SIGXFSZ, c.parent_ignores_xfsz ? SIG_IGN : SIG_DFL);
            if (!after_exec) setrlimit(c.resource, &limit);
        });
        close(in[0]);
        close(out_fd);
        if (after_exec) {
            EXPECT_TRUE(wait_until([&] { return state_of(pid) == 'S'; })) << c.what;
            EXPECT_EQ(prlimit(pid, __rlimit_resource(c.resource), &limit, nullptr), 0) << c.what;
        }
        const std::string answer = plot + "\n";
        EXPECT_EQ(write(in[1], answer.data(), answer.size()), ssize_t(answer.size()));
        close(in[1]);
        std::string out_text;
        if (out[0] >= 0) {
            set_nonblocking(out[0]);
            out_text = drain(out[0]);
            close(out[0]);
        }
        const int status = wait_within(pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.number) << c.what << ": status " << status;
        if (c.console_to_file) {
            EXPECT_EQ(read_file(console), prompt.substr(0, c.limit)) << c.what;
        } else {
            std::smatch m;
            const std::string message = out_text.substr(std::min(prompt.size(), out_text.size()));
            EXPECT_EQ(out_text.substr(0, prompt.size()), prompt) << c.what;
            EXPECT_TRUE(std::regex_match(message, m, stop_message) && std::stoi(m[1]) == c.number)
                << c.what << ": " << message;
        }
        if (c.kept >= 0) {
            EXPECT_TRUE(read_file(plot) == golden.substr(0, size_t(c.kept))) << c.what << ": " << file_size(plot);
        } else {
            EXPECT_EQ(file_size(plot), -1) << c.what;
        }
    }
}

// A write that takes only part of a hand-over is no failure: the rest follows. The file-size
// limit (soft, at 1000 bytes) cuts the hand-over of bytes 896 to 1023 short; as that write
// returns, the tracer raises the limit, and the program writes the rest: the file holds the
// stream once and whole, and the program ends normally. A write that takes nothing (the
// count set to 0 as the third hand-over enters the system, x86-64 only) stops it with 101,
// the file holding the two hand-overs before it.
TEST(Limits, ShortWriteGoesOnAndWriteThatTakesNothingStops)
{
    if (emulated) GTEST_SKIP() << "qemu-user does not emulate ptrace(2) for the emulated program";
    const std::string dir = fresh_dir("short");
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const struct {
        const char* what;
        bool takes_nothing;
        int status;
        size_t kept;
    } cases[] = {
        {"a short write, then room", false, 0, 2592},
        {"a write that takes nothing", true, 101, 256},
    };
    for (const auto& c : cases) {
#ifndef __x86_64__
        if (c.takes_nothing) continue;  // the count is set in the x86-64 registers
#endif
        const std::string plot = dir + "/" + (c.takes_nothing ? "nothing" : "short") + ".plt";
        int in[2];
        ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
        const std::string answer = plot + "\n";
        ASSERT_EQ(write(in[1], answer.data(), answer.size()), ssize_t(answer.size()));
        close(in[1]);
        const pid_t pid = spawn(plot_harness, {"--key", "13"}, in[0], null, [&] {
            const rlimit soft_limit{c.takes_nothing ? RLIM_INFINITY : 1000, RLIM_INFINITY};
            setrlimit(RLIMIT_FSIZE, &soft_limit);
            ptrace(PTRACE_TRACEME, 0, 0, 0);
            raise(SIGSTOP);
        });
        close(in[0]);
        int shortened = 0;
        int entries = 0;
        const bool traced = trace_writes_to(pid, plot, [&](const WriteStop& w) {
            if (c.takes_nothing) {
                if (!w.at_entry || ++entries < 3) return false;
#ifdef __x86_64__
                user_regs_struct regs{};
                if (ptrace(PTRACE_GETREGS, pid, 0, &regs) == 0) {
                    regs.rdx = 0;
                    shortened += ptrace(PTRACE_SETREGS, pid, 0, &regs) == 0;
                }
#endif
                return true;
            }
            if (w.at_entry || w.written < 0 || uint64_t(w.written) >= w.asked) return false;
            const rlimit no_limit{RLIM_INFINITY, RLIM_INFINITY};
            shortened += prlimit(pid, RLIMIT_FSIZE, &no_limit, nullptr) == 0;
            return true;
        });
        if (!traced) kill(pid, SIGKILL);
        const int status = wait_within(pid);
        if (!traced) GTEST_SKIP() << "the program cannot be traced here";
        EXPECT_EQ(shortened, 1) << c.what;
        EXPECT_EQ(exit_status(status), c.status) << c.what << ": status " << status;
        EXPECT_TRUE(read_file(plot) == golden.substr(0, c.kept)) << c.what << ": " << file_size(plot) << " bytes";
    }
    close(null);
}

// ---------------------------------------------------------------------------------------
// Stream kinds

// The plot program with the answer on a pipe, standard output on a pipe that the test
// reads at leisure: its status and what it wrote on standard output.
struct PlotRun {
    int status;
    std::string out;
};

PlotRun run_plot(const std::string& answer, std::vector<std::string> args = {},
                 const std::function<void()>& before_exec = {})
{
    int in[2], out[2];
    EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
    EXPECT_EQ(write(in[1], answer.data(), answer.size()), ssize_t(answer.size()));
    close(in[1]);
    args.insert(args.begin(), {"--key", "13"});
    const pid_t pid = spawn(plot_harness, args, in[0], out[1], before_exec);
    close(in[0]);
    close(out[1]);
    set_nonblocking(out[0]);
    PlotRun r{0, drain(out[0])};
    close(out[0]);
    r.status = wait_within(pid);
    return r;
}

// Where the stream can go: every kind gets the whole golden stream, or stops with the
// number its table gives, touching no other file.
TEST(StreamKinds, EveryKindOfChannel)
{
    const std::string dir = fresh_dir("kinds");
    // A non-blocking standard output whose pipe is full when the program writes to it: with
    // 10 bytes free the prompt meets EAGAIN, with 100 bytes free (the prompt takes 86) the
    // stream does. The program must wait in poll(2); the test reads only while it waits
    // there with the pipe full (or once it has ended), and every byte arrives in order.
    for (const size_t room : {size_t(10), size_t(100)}) {
        const std::string what = "non-blocking standard output, " + std::to_string(room) + " bytes free";
        int out[2];
        small_pipe(out);
        fill_pipe(out[1], room);
        set_nonblocking(out[1]);
        int in[2];
        ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
        ASSERT_EQ(write(in[1], "\n", 1), 1);
        close(in[1]);
        const pid_t pid = spawn(plot_harness, {"--key", "13"}, in[0], out[1]);
        close(in[0]);
        close(out[1]);
        set_nonblocking(out[0]);
        const int pipe_size = fcntl(out[0], F_GETPIPE_SZ);
        // A pipe of one page holds one buffer, which takes no new write while anything is
        // left in it that the write does not fit behind: the program waits until the test
        // has read all of it. It meets the full pipe with less than one write (at most 128
        // bytes) free.
        int queued = 0;
        const auto waits_on_the_pipe = [&] {
            return ioctl(out[0], FIONREAD, &queued) == 0 && queued > 0 && waits_in_poll(pid);
        };
        std::string got;
        int meetings = 0;  // waits found with the pipe full
        for (;;) {
            bool waiting = false;
            const bool reached = wait_until([&] { return (waiting = waits_on_the_pipe()) || state_of(pid) == 'Z'; });
            if (!reached) {
                ADD_FAILURE() << what << ": the program neither waited in poll(2) nor ended";
                got += drain(out[0]);
                break;
            }
            meetings += waiting && queued > pipe_size - 128;
            char chunk[256];
            const ssize_t n = read(out[0], chunk, sizeof chunk);
            if (n > 0) got.append(chunk, size_t(n));
            if (n == 0) break;
        }
        close(out[0]);
        EXPECT_EQ(exit_status(wait_within(pid)), 0) << what;
        EXPECT_GT(meetings, 0) << what << ": the program never met the full pipe";
        EXPECT_TRUE(got == std::string(4096 - room, '#') + prompt + golden) << what << ": " << got.size() << " bytes";
    }
    // A FIFO with a reader: every byte, handed over at every write.
    {
        const std::string fifo = dir + "/plot.fifo";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        std::string got;
        std::thread read_all([&] {
            // A FIFO that never had a writer reads as ended: first wait for the program's
            // stream (an emulated program takes a while to open it).
            pollfd first{reader, POLLIN, 0};
            poll(&first, 1, 20000);
            got = drain(reader);
        });
        const PlotRun r = run_plot(fifo + "\n");
        read_all.join();
        close(reader);
        EXPECT_EQ(exit_status(r.status), 0) << "FIFO";
        EXPECT_TRUE(got == golden) << "FIFO: " << got.size();
    }
    // A socket's name: open(2) cannot open it (ENXIO), so it stops like a drive not ready.
    {
        const std::string path = dir + "/plot.sock";
        const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ASSERT_EQ(listen(s, 1), 0);
        const PlotRun r = run_plot(path + "\n");
        EXPECT_EQ(exit_status(r.status), 152) << "socket: " << r.out;
        close(s);
    }
    // A NUL byte in the name: error 3 and no file, neither the part before the NUL nor
    // the whole; a DOS-style line end names the file without the CR.
    {
        const PlotRun nul = run_plot(dir + "/x" + std::string(1, '\0') + "y.plt\n");
        EXPECT_EQ(exit_status(nul.status), 3) << nul.out;
        EXPECT_EQ(file_size(dir + "/x"), -1);
        const PlotRun crlf = run_plot(dir + "/dos.plt\r\n");
        EXPECT_EQ(exit_status(crlf.status), 0);
        EXPECT_TRUE(read_file(dir + "/dos.plt") == golden);
        EXPECT_EQ(file_size(dir + "/dos.plt\r"), -1);
    }
}

// A non-blocking standard input with nothing in it yet, of each kind that the console
// reads in its own way (a pipe, a socket, a terminal): the program waits in poll(2) for
// the answer, which the test writes only once the prompt is out and the program waits.
TEST(StreamKinds, EmptyNonBlockingStandardInputIsWaitedFor)
{
    const std::string dir = fresh_dir("waiting-input");
    for (const std::string kind : {"pipe", "socket", "terminal"}) {
        int child_end = -1, test_end = -1;
        if (kind == "pipe") {
            int fds[2];
            ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
            child_end = fds[0];
            test_end = fds[1];
        } else if (kind == "socket") {
            int fds[2];
            ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
            child_end = fds[0];
            test_end = fds[1];
        } else {
            test_end = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
            ASSERT_GE(test_end, 0);
            ASSERT_EQ(grantpt(test_end), 0);
            ASSERT_EQ(unlockpt(test_end), 0);
            child_end = open(ptsname(test_end), O_RDWR | O_NOCTTY | O_CLOEXEC);
            ASSERT_GE(child_end, 0);
        }
        set_nonblocking(child_end);
        int out[2];
        ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
        const pid_t pid = spawn(plot_harness, {"--key", "13"}, child_end, out[1]);
        close(child_end);
        close(out[1]);
        set_nonblocking(out[0]);
        std::string out_text;
        const bool waiting = wait_until([&] {
            char chunk[256];
            for (ssize_t n; (n = read(out[0], chunk, sizeof chunk)) > 0;) out_text.append(chunk, size_t(n));
            return out_text.size() >= prompt.size() && waits_in_poll(pid);
        });
        EXPECT_TRUE(waiting) << kind << ": the program did not wait in poll(2) for its input";
        EXPECT_EQ(out_text, prompt) << kind;
        const std::string plot = dir + "/" + kind + ".plt";
        const std::string answer = plot + "\n";
        EXPECT_EQ(write(test_end, answer.data(), answer.size()), ssize_t(answer.size())) << kind;
        const int status = wait_within(pid);
        out_text += drain(out[0]);
        close(out[0]);
        close(test_end);
        EXPECT_EQ(exit_status(status), 0) << kind << ": " << out_text.substr(std::min(out_text.size(), prompt.size()));
        EXPECT_TRUE(read_file(plot) == golden) << kind << ": " << file_size(plot) << " bytes";
    }
}

// /dev/null, like the NUL device, is a character device: handed over at every write,
// one hand-over for each of the stream's writes, not one per 128 bytes.
TEST(StreamKinds, DevNullIsACharacterDevice)
{
    for (const std::string& name : {std::string("/dev/null"), std::string("NUL")}) {
        const std::string log = fresh_dir("devnull") + "/run.log";
        const PlotRun r = run_plot(name + "\n", {"--log", log});
        EXPECT_EQ(exit_status(r.status), 0) << name;
        const std::string text = read_file(log);
        size_t writes = 0;
        for (size_t at = 0; (at = text.find("\ndevice_write ", at)) != std::string::npos; ++at) ++writes;
        EXPECT_GT(writes, golden.size() / 128 * 4) << name;
    }
}

// What follows the prompt's line stays for whoever reads standard input next, whatever
// kind it is: the offset of a file stands right behind the line, and a pipe or a socket
// still holds the rest. A long line is read quickly all the same.
TEST(StreamKinds, WhatFollowsTheLineStays)
{
    const std::string dir = fresh_dir("rest");
    const std::string plot = dir + "/rest.plt";
    const std::string rest = "rest of the input\n" + std::string(100000, 'r');
    const std::string input = plot + "\r\n" + rest;
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    signal(SIGPIPE, SIG_IGN);  // a child that fails early must not end the test's feeding
    // A file: the child shares the offset with the test's descriptor.
    {
        const std::string path = dir + "/input.txt";
        std::ofstream(path, std::ios::binary) << input;
        const int in = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_EQ(exit_status(wait_within(spawn(plot_harness, {"--key", "13"}, in, null))), 0);
        EXPECT_EQ(lseek(in, 0, SEEK_CUR), off_t(plot.size() + 2)) << "file";
        close(in);
    }
    // A pipe and a socket: the test keeps the reading end too, and reads the rest after.
    for (const bool use_socket : {false, true}) {
        int fds[2];
        if (use_socket) {
            ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
            std::swap(fds[0], fds[1]);  // fds[0] reads, fds[1] writes, as a pipe
        } else {
            ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
            fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);
        }
        std::thread feed([&] {
            EXPECT_EQ(write(fds[1], input.data(), input.size()), ssize_t(input.size()));
            if (use_socket) shutdown(fds[1], SHUT_WR);
            close(fds[1]);
        });
        const int status = wait_within(spawn(plot_harness, {"--key", "13"}, fds[0], null));
        feed.join();
        EXPECT_EQ(exit_status(status), 0) << (use_socket ? "socket" : "pipe");
        set_nonblocking(fds[0]);
        EXPECT_TRUE(drain(fds[0]) == rest) << (use_socket ? "socket" : "pipe");
        close(fds[0]);
    }
    EXPECT_TRUE(read_file(plot) == golden);

    // A line of 10 MB through a pipe is read in big reads: a read a byte took over 8 s.
    const std::string long_name = dir + "/" + std::string(10 << 20, 'n');
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    const auto start = Clock::now();
    const pid_t pid = spawn(plot_harness, {"--key", "13"}, fds[0], null);
    close(fds[0]);
    std::thread feed([&] {
        const std::string line = long_name + "\n";
        EXPECT_EQ(write(fds[1], line.data(), line.size()), ssize_t(line.size()));
        close(fds[1]);
    });
    const int status = wait_within(pid);
    feed.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_EQ(exit_status(status), 0);
    EXPECT_LT(seconds, 4.0);
    EXPECT_TRUE(read_file(long_name.substr(0, 255)) == golden);
    close(null);
}

// Standard descriptors closed at the start: the console still fails on them with 103
// (file not open), and nothing the program opens takes their numbers: the call log does
// not receive the «^C» of a Ctrl-Break.
TEST(StreamKinds, ClosedStandardDescriptors)
{
    const std::string log = fresh_dir("closed") + "/run.log";
    const int null_in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int null_out = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const struct {
        const char* what;
        std::string program;
        std::vector<std::string> args;
        bool close_in, close_out;
        int status;
        std::string log_holds;
    } cases[] = {
        {"standard input closed", plot_harness, {}, true, false, 103, "console_read_line \"\" error 103\n"},
        {"standard output closed", plot_harness, {}, false, true, 103, "console_write_line \"\" error 103\n"},
        {"Ctrl-Break, standard output closed", screen_harness, {"--ctrl-break"}, false, true, 255, "ctrl_break\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--log", log};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const int status = wait_within(spawn(c.program, args, c.close_in ? -1 : null_in, c.close_out ? -1 : null_out));
        EXPECT_EQ(exit_status(status), c.status) << c.what;
        const std::string text = read_file(log);
        EXPECT_NE(text.find(c.log_holds), std::string::npos) << c.what << ":\n" << text;
        EXPECT_EQ(text.find("^C"), std::string::npos) << c.what;
    }
    close(null_in);
    close(null_out);
}

// ---------------------------------------------------------------------------------------
// Code locations

// Each failing call has a location of its own, and addr2line takes it back to the line of
// that call in the channel's code.
TEST(CodeLocation, EachCallHasItsOwn)
{
    // The one of the target's binutils: the host's cannot read a cross-build.
    const std::string addr2line = INTERSECT_ADDR2LINE_PATH;
    if (access(addr2line.c_str(), X_OK) != 0) GTEST_SKIP() << "addr2line (binutils) is missing";
    const std::string dir = fresh_dir("locations");
    const std::string log = dir + "/stop.log";
    const struct {
        const char* call;  // the text of the failing call's line
        std::string answer;
        std::function<void()> before_exec;
    } cases[] = {
        {"device_open(", "/nonexistent-dir/x\n", {}},
        {"console_read_line(", "", [] { dup2(open("/", O_RDONLY | O_DIRECTORY), 0); }},
        {"console_write_line(\"\")", "x\n", [] { dup2(open("/dev/full", O_WRONLY), 1); }},
        {"close_channel(", dir + "/close.plt\n",
         [] {
             const rlimit l{2560, 2560};
             setrlimit(RLIMIT_FSIZE, &l);
         }},
    };
    std::vector<std::string> locations;
    const std::vector<std::string> source = [] {
        std::vector<std::string> lines;
        std::istringstream in(read_file(source_dir + "/plot/channel.cpp"));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }();
    for (const auto& c : cases) {
        const PlotRun r = run_plot(c.answer, {"--log", log}, c.before_exec);
        // The message, or the log's line where standard output is the failing call's (the
        // log is cut by the file-size limit where the close fails).
        std::smatch m;
        const std::string text = r.out + read_file(log);
        ASSERT_TRUE(std::regex_search(text, m,
                                      std::regex("(?:Runtime error \\d{3} at |runtime_error \\d{3} )"
                                                 "([0-9A-F]{4}):([0-9A-F]{4})")))
            << c.call << ":\n"
            << text;
        const unsigned long address = std::stoul(m[1].str() + m[2].str(), nullptr, 16) - 1;  // inside the call
        locations.push_back(m[1].str() + m[2].str());
        const std::string out = dir + "/addr2line.txt";
        char cmd[1024];
        std::snprintf(cmd, sizeof cmd, "'%s' -i -e '%s' 0x%lx > '%s'", addr2line.c_str(), plot_harness.c_str(), address,
                      out.c_str());
        ASSERT_EQ(std::system(cmd), 0);
        // The call's own line among the inlined frames, where the build has line
        // information (a release build has none: "??:?").
        const std::string where = read_file(out);
        if (where.rfind("??:", 0) == 0) continue;
        bool found = false;
        std::istringstream frames(where);
        for (std::string frame; std::getline(frames, frame);) {
            const size_t colon = frame.rfind(':');
            if (frame.find("plot/channel.cpp:") == std::string::npos) continue;
            const size_t line = std::stoul(frame.substr(colon + 1));
            found = found || (line >= 1 && line <= source.size() && source[line - 1].find(c.call) != std::string::npos);
        }
        EXPECT_TRUE(found) << c.call << ": " << where;
    }
    for (size_t i = 0; i < locations.size(); ++i) {
        for (size_t j = i + 1; j < locations.size(); ++j) EXPECT_NE(locations[i], locations[j]) << i << " " << j;
    }
}

// The harness's --orientation path is the program's start-up too: the floating-point
// traps are on, so an orientation the plotter does not know (a plot area of 0 x 0)
// stops with an invalid operation (0 / 0) in the fit, as the program would.
TEST(CodeLocation, OrientationPathRunsWithTheTraps)
{
    const PlotRun r = run_plot("\n", {"--orientation", "2"});
    EXPECT_EQ(exit_status(r.status), 207) << r.out.substr(std::min(r.out.size(), prompt.size()));
}

}  // namespace

namespace {

// docs/call-log.md: its example is the end of a real run's log, and a failed open carries
// its error number like every other failed device call.
TEST(CallLogNote, ExampleAndFailedOpenHold)
{
    const std::string note = read_file(source_dir + "/docs/call-log.md");
    const size_t example = note.find("```\n", note.find("## Example"));
    ASSERT_NE(example, std::string::npos);
    const std::string block = note.substr(example + 4, note.find("```", example + 4) - example - 4);
    const std::string log = fresh_dir("example") + "/run.log";
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    const int status =
        wait_within(spawn(screen_harness, {"--log", log, "--type-ahead", "97", "--key", "120"}, null, null));
    close(null);
    EXPECT_EQ(exit_status(status), 0);
    const std::string text = read_file(log);
    ASSERT_GE(text.size(), block.size());
    EXPECT_EQ(text.substr(text.size() - block.size()), block);

    const PlotRun failed = run_plot("/nonexistent-dir/x.plt\n", {"--log", log});
    EXPECT_EQ(exit_status(failed.status), 3);
    EXPECT_NE(read_file(log).find("\ndevice_open \"/nonexistent-dir/x.plt\" error 3\nruntime_error 003 "),
              std::string::npos)
        << read_file(log);
}

}  // namespace
