// Sends the console's Ctrl+C or Ctrl-Break to a program, for tests/windows/wine_test.sh:
//   break_probe c|break|c-ignored SECONDS COMMAND-LINE
// starts the command line on the probe's console with the probe's standard handles, waits
// SECONDS, sends the event, and ends with the program's exit status (254 when it has not
// ended 20 s later). Ctrl+C goes to every process of the console, Ctrl-Break to the
// program's own process group. c-ignored starts the program with Ctrl+C ignored (a process
// group of its own), sends Ctrl+C, and ends with 0 when the program is still running a
// second later (it is then ended), or with the program's status.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The probe is on the same console: it lets the event pass.
BOOL WINAPI keep_going(DWORD) { return TRUE; }

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) return 64;
    const bool ignored = std::strcmp(argv[1], "c-ignored") == 0;
    const DWORD event = std::strcmp(argv[1], "break") == 0 ? CTRL_BREAK_EVENT : CTRL_C_EVENT;
    const DWORD pause_ms = DWORD(std::atof(argv[2]) * 1000);
    // A program started from a Unix process under wine has no console: one is made here.
    if (!GetConsoleWindow()) AllocConsole();
    SetConsoleCtrlHandler(keep_going, TRUE);
    STARTUPINFOA start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    start.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION child{};
    // Ctrl-Break goes to the program's own process group, Ctrl+C to the whole console (a new
    // group would start with Ctrl+C ignored).
    const DWORD flags = event == CTRL_BREAK_EVENT || ignored ? CREATE_NEW_PROCESS_GROUP : 0;
    if (!CreateProcessA(nullptr, argv[3], nullptr, nullptr, TRUE, flags, nullptr, nullptr, &start, &child)) {
        std::fprintf(stderr, "break_probe: cannot start %s: error %lu\n", argv[3], GetLastError());
        return 253;
    }
    Sleep(pause_ms);
    if (!GenerateConsoleCtrlEvent(event, event == CTRL_BREAK_EVENT ? child.dwProcessId : 0)) {
        std::fprintf(stderr, "break_probe: cannot send the event: error %lu\n", GetLastError());
        TerminateProcess(child.hProcess, 252);
        return 252;
    }
    if (ignored) {
        if (WaitForSingleObject(child.hProcess, 1000) == WAIT_OBJECT_0) {
            DWORD status = 0;
            GetExitCodeProcess(child.hProcess, &status);
            return int(status);
        }
        TerminateProcess(child.hProcess, 0);
        return 0;
    }
    if (WaitForSingleObject(child.hProcess, 20000) != WAIT_OBJECT_0) {
        TerminateProcess(child.hProcess, 254);
        return 254;
    }
    DWORD status = 0;
    GetExitCodeProcess(child.hProcess, &status);
    return int(status);
}
