#!/usr/bin/env python3
"""The Windows build's programs under wine64, one case a call: wine_test.py CASE.

The environment names the build: WINE64 (the wine64 loader), WINEPREFIX (the prefix that
the `prefix` case makes afresh for the run), BIN (the build folder), SRC (the source
folder). Where wine differs from Windows, the case says so and what it checks instead;
a case that cannot check anything under this wine ends with status 77 (skipped)."""
import os
import pty
import re
import select
import shutil
import signal
import subprocess
import sys
import termios
import time
import tty

WINE64 = os.environ["WINE64"]
# Four prefixes, made afresh for the run: the cases without a display share one; the
# window's cases have one of their own, since wine's desktop process keeps the display of
# the program that started it; the COM1 case one whose port it may point elsewhere; the
# installer one that is left as it was found.
PREFIXES = os.environ["WINEPREFIX"]
PREFIX = os.path.join(PREFIXES, "console")
WINDOW_PREFIX = os.path.join(PREFIXES, "window")
PORT_PREFIX = os.path.join(PREFIXES, "port")
INSTALL_PREFIX = os.path.join(PREFIXES, "install")
BIN = os.environ["BIN"]
SRC = os.environ["SRC"]
GOLDEN = os.path.join(SRC, "tests", "golden")
HARNESS = os.path.join(BIN, "tests", "windows", "harness")
PROBES = os.path.join(BIN, "tests", "windows")
MEMORY = os.path.join(HARNESS, "intersect-memory.exe")
PLOT_MEMORY = os.path.join(HARNESS, "intersect-plot-memory.exe")
INTERSECT = os.path.join(BIN, "app", "intersect.exe")
INTERSECT_PLOT = os.path.join(BIN, "app", "intersect-plot.exe")
VIEWER = os.path.join(BIN, "app", "intersect-plot-view.exe")
SKIPPED = 77
PROMPT_END = b"logar1.dat:"

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED:", what, file=sys.stderr)


def environment(display=None, prefix=None):
    env = dict(os.environ, WINEDEBUG="-all", WINEPREFIX=prefix or (WINDOW_PREFIX if display else PREFIX))
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    if display:
        env["DISPLAY"] = display
    return env


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def run(exe, args=(), stdin=b"", timeout=60, display=None):
    return subprocess.run([WINE64, exe, *args], input=stdin, capture_output=True, timeout=timeout,
                          env=environment(display))


def scratch(name):
    folder = os.path.join(BIN, "tests", "windows", "scratch")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, name)
    if os.path.lexists(path):
        os.remove(path)
    return path


def read(path):
    with open(path, "rb") as f:
        return f.read()


# The programs on a terminal of their own: wine's console is then the pty, and the pty's
# Ctrl+C is the console's Ctrl+C event.
class Console:
    def __init__(self, argv, display=None):
        self.pid, self.master = pty.fork()
        if self.pid == 0:
            try:
                # The Enter key's CR reaches wine's console as it is, not as a LF.
                mode = termios.tcgetattr(0)
                mode[0] &= ~termios.ICRNL
                termios.tcsetattr(0, termios.TCSANOW, mode)
                os.execve(WINE64, [WINE64, *argv], environment(display))
            finally:
                os._exit(127)
        self.shown = b""
        self.status = None

    def read_until(self, text, limit):
        deadline = time.time() + limit
        while text not in self.shown and time.time() < deadline:
            ready, _, _ = select.select([self.master], [], [], 0.05)
            if ready:
                try:
                    chunk = os.read(self.master, 4096)
                except OSError:
                    return False
                if not chunk:
                    return False
                self.shown += chunk
        return text in self.shown

    def type(self, data):
        os.write(self.master, data)

    def finish(self, limit=30):
        deadline = time.time() + limit
        while time.time() < deadline:
            self.read_until(b"\x01never shown", 0.2)
            done, status = os.waitpid(self.pid, os.WNOHANG)
            if done:
                self.status = os.waitstatus_to_exitcode(status)
                break
        if self.status is None:
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
        os.close(self.master)
        return self.status


# A virtual X server for the window, on a display number it chooses itself.
class XServer:
    def __init__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1920x1200x24", "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_end, 16)
            if not chunk:
                raise RuntimeError("Xvfb did not start")
            number += chunk
        os.close(read_end)
        self.display = ":" + number.decode().strip()

    def tool(self, *args, timeout=30):
        return subprocess.run(list(args), capture_output=True, timeout=timeout,
                              env=dict(os.environ, DISPLAY=self.display))

    def window_of(self, name, limit=40):
        deadline = time.time() + limit
        while time.time() < deadline:
            found = self.tool("xdotool", "search", "--name", f"^{name}$").stdout.split()
            if found:
                return found[0].decode()
            time.sleep(0.2)
        return None

    def press(self, window, keys):
        # wine takes the keys of the window that has the focus: a click gives it.
        self.tool("xdotool", "mousemove", "--window", window, "100", "100", "click", "1")
        time.sleep(0.3)
        self.tool("xdotool", "key", keys)

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=10)


def same_picture(got, golden, scaled):
    args = [sys.executable, os.path.join(SRC, "tests", "windows", "same_picture.py")]
    if scaled:
        args.append("--scaled")
    result = subprocess.run(args + [got, golden], capture_output=True, text=True)
    return result.returncode == 0, result.stderr.strip()


WINESERVER = os.path.join(os.path.dirname(WINE64), "wineserver")


def end_wine(prefix):
    """Ends what wine runs in the prefix, its desktop process too, and waits for it."""
    subprocess.run([WINESERVER, "-k"], env=environment(prefix=prefix), capture_output=True, timeout=60)
    subprocess.run([WINESERVER, "-w"], env=environment(prefix=prefix), capture_output=True, timeout=60)


def case_prefix():
    """Fresh prefixes for this run, made side by side: about 10 s."""
    shutil.rmtree(PREFIXES, ignore_errors=True)
    os.makedirs(PREFIXES)
    prefixes = (PREFIX, WINDOW_PREFIX, PORT_PREFIX, INSTALL_PREFIX)
    booting = [subprocess.Popen([WINE64, "wineboot", "--init"], env=environment(prefix=p), stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL) for p in prefixes]
    for process in booting:
        process.wait(timeout=170)
    for p in prefixes:
        subprocess.run([WINESERVER, "-w"], env=environment(prefix=p), timeout=60)
        check(os.path.isdir(os.path.join(p, "drive_c", "windows")), f"the prefix {p} was made")


def case_log_and_picture():
    """The whole run on the in-memory screen: the call log (the report's lines in it) byte
    for byte, the picture pixel for pixel."""
    log, png = scratch("memory.log"), scratch("memory.png")
    r = run(MEMORY, ["--log", windows_path(log), "--png", windows_path(png), "--key", "13"])
    check(r.returncode == 0, f"status {r.returncode}, not 0")
    check(r.stdout == b"", f"standard output {r.stdout[:200]!r}")
    check(read(log) == read(os.path.join(GOLDEN, "intersect.log")), "the call log is the golden one")
    same, why = same_picture(png, os.path.join(GOLDEN, "intersect.png"), False)
    check(same, "the picture is the golden one: " + why)


def case_plot_streams():
    """Both plot streams byte for byte, the prompt's answer ended by LF and by CR LF."""
    for orientation, line_end in (("0", b"\n"), ("1", b"\r\n")):
        plot = scratch(f"plot-o{orientation}.plt")
        r = run(PLOT_MEMORY, ["--orientation", orientation], windows_path(plot).encode() + line_end)
        check(r.returncode == 0, f"orientation {orientation}: status {r.returncode}, not 0")
        golden = read(os.path.join(GOLDEN, f"intersect-plot-o{orientation}.plt"))
        check(os.path.exists(plot) and read(plot) == golden, f"orientation {orientation}: the plot is the golden one")


STOP = re.compile(rb"Runtime error (\d{3}) at ([0-9A-F]{4}):([0-9A-F]{4})\.\r\n\Z")


def stop_of(r):
    """The stop's number and location from its line, which ends standard output."""
    found = STOP.search(r.stdout)
    return (int(found[1]), int(found[2], 16) << 16 | int(found[3], 16)) if found else (None, None)


def case_fp_stops():
    """The floating-point stops, each at its faulting function; the x87 and SSE control as
    on Linux, and 1/3 to the x87's bits."""
    probe = os.path.join(PROBES, "fault_probe.exe")
    for name, number, words in (("divide", 200, "division by zero"), ("overflow", 205, "floating-point overflow"),
                                ("invalid", 207, "invalid floating-point operation"),
                                ("sse-divide", 200, "division by zero"), ("integer", 200, "division by zero"),
                                ("masked", 200, "division by zero")):
        r = run(probe, [name])
        got, at = stop_of(r)
        check(r.returncode == number and got == number, f"{name}: stop {got}, status {r.returncode}, not {number}")
        start = re.search(rb"at ([0-9A-F]{4}):([0-9A-F]{4})\n", r.stderr)
        function = int(start[1], 16) << 16 | int(start[2], 16) if start else None
        check(function is not None and at is not None and function <= at < function + 0x40,
              f"{name}: the stop's location {at} lies in the faulting function at {function}")
        check(r.stderr.endswith(f"fault_probe: {words}\n".encode()), f"{name}: standard error {r.stderr!r}")
    r = run(probe, ["control"])
    # wine starts a program with the x87 at 0x037F; what the program runs with is its own.
    check(r.stdout.startswith(b"real x87 start 037F x87 0372 sse 00001900 mantissa 64 third 3FFD AAAAAAAAAAAAAAAB"),
          f"the control words and 1/3: {r.stdout!r}")


def case_io_stops():
    """The run-time stops of the plot channel and the console, from the Win32 errors."""
    folder = os.path.dirname(scratch("x"))
    cases = [
        ("a missing folder", [], windows_path(os.path.join(folder, "no-such-folder", "x.plt")).encode(), 3,
         "cannot create"),
        ("a folder as the name", [], windows_path(folder).encode(), 5, "cannot create"),
        ("a NUL byte in the name", [], b"x\0y.plt", 3, "the name holds a NUL byte"),
        ("a port with nothing behind it", ["--port", "COM2=" + windows_path(os.path.join(folder, "no-such", "port"))],
         b"COM2", 152, "cannot open COM2"),
        ("a full disk", [], b"Z:\\dev\\full", 101, "cannot write to"),
    ]
    for what, args, answer, number, words in cases:
        r = run(PLOT_MEMORY, args, answer + b"\r\n")
        got, _ = stop_of(r)
        check(r.returncode == number and got == number, f"{what}: stop {got}, status {r.returncode}, not {number}")
        check(words.encode() in r.stderr, f"{what}: standard error {r.stderr!r}")
    # Standard output closed: the console's write fails as on a handle that is not open.
    r = subprocess.run(["sh", "-c", 'exec 1>&-; exec "$0" "$@"', WINE64, PLOT_MEMORY], capture_output=False,
                       stderr=subprocess.PIPE, timeout=60, env=environment())
    check(r.returncode == 103, f"standard output closed: status {r.returncode}, not 103")


def case_com1_pty():
    """The plot program writing to COM1, the prefix's com1 a pty: every byte arrives, a
    hand-over a write."""
    master, slave = pty.openpty()
    tty.setraw(slave)
    # wine makes the prefix's com1 from its registry when it starts: both name the pty.
    subprocess.run([WINE64, "reg", "add", "HKLM\\Software\\Wine\\Ports", "/v", "COM1", "/d", os.ttyname(slave), "/f"],
                   env=environment(prefix=PORT_PREFIX), capture_output=True, timeout=60)
    end_wine(PORT_PREFIX)
    com1 = os.path.join(PORT_PREFIX, "dosdevices", "com1")
    if os.path.lexists(com1):
        os.remove(com1)
    os.symlink(os.ttyname(slave), com1)
    log = scratch("port-run.log")  # not "com1.log": on Windows that name is the port itself
    process = subprocess.Popen([WINE64, PLOT_MEMORY, "--log", windows_path(log)], stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=environment(prefix=PORT_PREFIX))
    process.stdin.write(b"COM1\r\n")
    process.stdin.close()
    process.stdin = None
    golden = read(os.path.join(GOLDEN, "intersect-plot-o0.plt"))
    got = b""
    deadline = time.time() + 60
    while len(got) < len(golden) and time.time() < deadline:
        ready, _, _ = select.select([master], [], [], 0.1)
        if ready:
            got += os.read(master, 65536)
    out, err = process.communicate(timeout=60)
    status = process.returncode
    check(os.readlink(com1) == os.ttyname(slave), f"com1 is {os.readlink(com1)}: wine made it anew")
    ready, _, _ = select.select([master], [], [], 0.5)
    if ready:
        got += os.read(master, 65536)
    os.close(master)
    os.close(slave)
    os.remove(com1)
    check(status == 0, f"status {status}, not 0: {out[-100:]!r} {err!r}")
    check(got == golden, f"COM1 got {len(got)} bytes, the golden plot has {len(golden)}")
    lines = read(log).decode("latin-1").splitlines() if os.path.exists(log) else []
    writes = [int(line.split()[1]) for line in lines if line.startswith("device_write ")]
    check('device_reach "\\\\\\\\.\\\\COM1"' in lines, "the port is reached as \\\\.\\COM1")
    check(sum(writes) == len(golden) and all(0 < n <= 128 for n in writes),
          f"the hand-overs {writes[:8]}... add up to the plot, at most 128 bytes each")
    check(len(writes) > len(golden) // 128, "a character device gets every write, not only full buffers")


def case_ctrl_c_at_the_prompt():
    """The console's Ctrl+C at the prompt: «^C», status 255."""
    console = Console([INTERSECT_PLOT])
    prompted = console.read_until(PROMPT_END, 40)
    time.sleep(1.0)
    console.type(b"\x03")
    status = console.finish()
    check(prompted, "the prompt was shown")
    check(status == 255, f"status {status}, not 255")
    check(console.shown.split(PROMPT_END)[-1].count(b"^C") == 1, f"«^C» once after the prompt: {console.shown[-80:]!r}")


def case_ctrl_c_ignored():
    """A program started with Ctrl+C ignored (CREATE_NEW_PROCESS_GROUP) keeps it ignored."""
    probe = os.path.join(PROBES, "break_probe.exe")
    console = Console([probe, "c-ignored", "2", windows_path(INTERSECT_PLOT)])
    status = console.finish(60)
    check(status == 0, f"the program ran on after the ignored Ctrl+C: probe status {status}")


def case_window_picture():
    """The window on wine's X11 driver on Xvfb: the picture at a whole-number scale equal to
    the golden one, and a key ends the program with status 0."""
    server = XServer()
    try:
        program = subprocess.Popen([WINE64, INTERSECT], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   env=environment(server.display))
        window = server.window_of("intersect")
        check(window is not None, "the window appeared")
        same, why = False, "no window"
        deadline = time.time() + 20
        while window and not same and time.time() < deadline:
            shot = scratch("window.ppm")
            server.tool("import", "-window", window, "-depth", "8", "ppm:" + shot)
            same, why = same_picture(shot, os.path.join(GOLDEN, "intersect.png"), True)
            if not same:
                time.sleep(0.3)
        check(same, "the window shows the golden picture: " + why)
        if window:
            server.press(window, "Return")
        out, _ = program.communicate(timeout=30)
        check(program.returncode == 0, f"status {program.returncode}, not 0")
        check(out == b"", f"standard output {out!r}")
    finally:
        end_wine(WINDOW_PREFIX)
        server.close()


def case_break_in_the_wait():
    """The final wait: the console's Ctrl+C and the window's Ctrl+C are the keyboard's break
    («^C», status 255), and the plot channel is closed by the normal end (the whole plot)."""
    server = XServer()
    try:
        for way in ("console", "window"):
            plot = scratch(f"wait-{way}.plt")
            console = Console([INTERSECT_PLOT], server.display)
            check(console.read_until(PROMPT_END, 40), f"{way}: the prompt was shown")
            console.type(windows_path(plot).encode() + b"\r")
            window = server.window_of("intersect-plot")
            check(window is not None, f"{way}: the window appeared")
            time.sleep(1.0)
            if way == "console":
                console.type(b"\x03")
            elif window:
                server.press(window, "ctrl+c")
            status = console.finish()
            check(status == 255, f"{way}: status {status}, not 255")
            check(b"^C" in console.shown.split(PROMPT_END)[-1], f"{way}: «^C» shown")
            golden = read(os.path.join(GOLDEN, "intersect-plot-o0.plt"))
            check(os.path.exists(plot) and read(plot) == golden, f"{way}: the plot is whole")
    finally:
        end_wine(WINDOW_PREFIX)
        server.close()


def case_ctrl_break():
    """Ctrl-Break, the console's CTRL_BREAK_EVENT. Wine 8 refuses to send it
    (GenerateConsoleCtrlEvent fails with error 6, where Windows sends it); the handler takes
    it in the same case as Ctrl+C, which the other cases check. Where this wine sends it,
    it is checked as Ctrl+C is."""
    probe = os.path.join(PROBES, "break_probe.exe")
    console = Console([probe, "break", "3", windows_path(INTERSECT_PLOT)])
    status = console.finish(60)
    if status == 252:
        print("wine cannot send CTRL_BREAK_EVENT: checked through Ctrl+C instead", file=sys.stderr)
        sys.exit(SKIPPED)
    check(status == 255, f"status {status}, not 255")


def case_viewer():
    """intersect-plot-view.exe on the golden plot: the SVG byte for byte the golden one, the
    PDF the Linux viewer's bytes (where a Linux build is at hand: LINUX_VIEWER, else the
    debug preset's), an existing OUT replaced, a device written into, PNG, the window and
    --paper refused with one line, and no temporary file left behind by a failure."""
    plot = os.path.join(GOLDEN, "intersect-plot-o0.plt")
    golden_svg = read(os.path.join(GOLDEN, "intersect-plot-o0.svg"))
    svg, pdf, png = scratch("view.svg"), scratch("view.pdf"), scratch("view.png")
    with open(svg, "wb") as f:
        f.write(b"an older file, replaced whole")
    r = run(VIEWER, [windows_path(plot), windows_path(svg)])
    check(r.returncode == 0 and r.stderr == b"", f"SVG: status {r.returncode}, {r.stderr[:200]!r}")
    check(read(svg) == golden_svg, "the SVG is the golden one")
    r = run(VIEWER, ["--format", "svg", "-", "-"], read(plot))
    check(r.returncode == 0 and r.stdout == golden_svg, f"standard input to output: status {r.returncode}, not the SVG")
    r = run(VIEWER, [windows_path(plot), windows_path(pdf)])
    check(r.returncode == 0 and r.stderr == b"", f"PDF: status {r.returncode}, {r.stderr[:200]!r}")
    got = read(pdf) if os.path.exists(pdf) else b""
    check(got.startswith(b"%PDF-") and got.endswith(b"%%EOF\n"), f"a whole PDF: {got[:16]!r}")
    linux = os.environ.get("LINUX_VIEWER") or os.path.join(SRC, "build", "debug", "app", "intersect-plot-view")
    if os.access(linux, os.X_OK):
        linux_pdf = scratch("view-linux.pdf")
        # The Linux viewer's own A4 of 210 x 297 mm, as Windows has it: its A4 for a system
        # paper it does not know. (libpaper's A4 is the same sheet, its points rounded to
        # six decimals in the page's size.)
        done = subprocess.run([linux, plot, linux_pdf], capture_output=True, timeout=60,
                              env=dict(os.environ, PAPERSIZE="no-such-paper"))
        check(done.returncode == 0 and read(linux_pdf) == got, "the PDF is the Linux viewer's, byte for byte")
    else:
        print("no Linux viewer at", linux, "- the PDF is checked alone", file=sys.stderr)
    for args, what in (([windows_path(plot), windows_path(png)], "PNG"),
                       (["--paper", "A3", windows_path(plot), windows_path(pdf)], "--paper"),
                       ([windows_path(plot)], "the window")):
        r = run(VIEWER, args)
        check(r.returncode == 2 and r.stderr.count(b"\r\n") == 1 and r.stderr.endswith(b"\r\n"),
              f"{what}: status {r.returncode}, not one refusal line: {r.stderr!r}")
    check(not os.path.exists(png), "no PNG written")
    # A directory as OUT is refused, and a folder that is not there takes no temporary
    # file: neither leaves a file behind.
    folder = os.path.dirname(svg)
    os.makedirs(os.path.join(folder, "view-folder.svg"), exist_ok=True)
    for out in (os.path.join(folder, "view-folder.svg"), os.path.join(folder, "missing", "view.svg")):
        r = run(VIEWER, [windows_path(plot), windows_path(out)])
        check(r.returncode == 1 and r.stderr.startswith(b"intersect-plot-view: cannot write ") and
              r.stderr.endswith(b"\r\n"), f"{out}: status {r.returncode}, {r.stderr!r}")
    # A device is written into, not replaced: NUL takes the SVG and stays the device.
    r = subprocess.run([WINE64, VIEWER, "--format", "svg", windows_path(plot), "NUL"], capture_output=True,
                       timeout=60, env=environment(None), cwd=folder)
    check(r.returncode == 0 and r.stderr == b"", f"NUL as OUT: status {r.returncode}, {r.stderr!r}")
    check(not any(name.lower().startswith("nul") for name in os.listdir(folder)), "NUL made a file")
    left = [name for name in os.listdir(folder) if name.startswith(".ipv-")]
    check(not left, f"temporary files left: {left}")


PACKAGE = os.path.join(BIN, "package")
PACKAGE_FILES = ["LICENSE.txt", "README.txt", "intersect-plot-view.1.txt", "intersect-plot-view.exe",
                 "intersect-plot.1.txt", "intersect-plot.exe", "intersect.1.txt", "intersect.exe"]


def prefix_files(prefix):
    """Every file and folder of the prefix's drive C, but the ones wine churns by itself."""
    found = set()
    drive = os.path.join(prefix, "drive_c")
    for folder, dirs, files in os.walk(drive):
        relative = os.path.relpath(folder, drive)
        if relative.lower().startswith(("windows", "users" + os.sep + "root" + os.sep + "temp")) or "Temp" in relative:
            continue
        found.update(os.path.join(relative, name) for name in dirs + files)
    return found


def case_portable_zip():
    """The zip holds the two programs, the README, the licence and the man pages as text in
    one folder, and the programs run from where it was unpacked."""
    import zipfile
    archive = os.path.join(PACKAGE, f"intersect-{os.environ.get('VERSION', '1.0')}-windows.zip")
    with zipfile.ZipFile(archive) as z:
        names = sorted(n for n in z.namelist() if not n.endswith("/"))
        folder = os.path.join(os.path.dirname(scratch("x")), "unpacked")
        shutil.rmtree(folder, ignore_errors=True)
        z.extractall(folder)
    top = os.path.basename(archive)[:-4]
    check(names == [f"{top}/{n}" for n in PACKAGE_FILES], f"the zip's files: {names}")
    for man in ("intersect.1.txt", "intersect-plot.1.txt", "intersect-plot-view.1.txt"):
        text = read(os.path.join(folder, top, man))
        check(b"" not in text and b"" not in text and b"NAME" in text, f"{man} is plain text")
    r = run(os.path.join(folder, top, "intersect.exe"), ["--version"])
    check(r.returncode == 0 and b"1.0" in r.stdout, f"the unpacked intersect.exe --version: {r.returncode} {r.stdout!r}")


def case_installer():
    """The installer, silent, into the prefix: the programs, the Start-menu entries and the
    entry of the installed programs; the installed program runs; the uninstaller leaves
    the prefix's files and registry as they were."""
    env = environment(prefix=INSTALL_PREFIX)
    installer = os.path.join(PACKAGE, f"intersect-{os.environ.get('VERSION', '1.0')}-windows-setup.exe")
    end_wine(INSTALL_PREFIX)
    before = prefix_files(INSTALL_PREFIX)
    r = subprocess.run([WINE64, installer, "/S"], env=env, capture_output=True, timeout=120)
    end_wine(INSTALL_PREFIX)
    check(r.returncode == 0, f"the installer's status {r.returncode}")
    drive = os.path.join(INSTALL_PREFIX, "drive_c")
    program_dir = os.path.join(drive, "Program Files", "intersect")
    check(sorted(os.listdir(program_dir)) == sorted(PACKAGE_FILES + ["uninstall.exe"]) if os.path.isdir(program_dir)
          else False, "the program folder holds the programs, the texts and the uninstaller")
    menu = os.path.join(drive, "ProgramData", "Microsoft", "Windows", "Start Menu", "Programs", "intersect")
    entries = sorted(os.listdir(menu)) if os.path.isdir(menu) else []
    check(entries == ["README.lnk", "Uninstall intersect.lnk", "intersect-plot.lnk", "intersect.lnk"],
          f"the Start-menu entries: {entries}")
    key = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\intersect"
    listed = subprocess.run([WINE64, "reg", "query", key], env=env, capture_output=True, timeout=60)
    check(b"DisplayName" in listed.stdout, "the installed programs list it")
    r = subprocess.run([WINE64, "C:\\Program Files\\intersect\\intersect-plot.exe", "--version"], env=env,
                       capture_output=True, timeout=60)
    check(r.returncode == 0 and b"1.0" in r.stdout, f"the installed intersect-plot.exe --version: {r.returncode}")
    # The uninstaller runs a copy of itself from the temporary folder: the wait is for wine.
    subprocess.run([WINE64, "C:\\Program Files\\intersect\\uninstall.exe", "/S"], env=env, capture_output=True,
                   timeout=120)
    end_wine(INSTALL_PREFIX)
    after = prefix_files(INSTALL_PREFIX)
    check(after == before, f"the uninstaller left {sorted(after - before)[:10]} and took {sorted(before - after)[:10]}")
    listed = subprocess.run([WINE64, "reg", "query", key], env=env, capture_output=True, timeout=60)
    check(b"DisplayName" not in listed.stdout, "the installed programs no longer list it")
    end_wine(INSTALL_PREFIX)
    for hive in ("system.reg", "user.reg"):
        check(b"intersect" not in read(os.path.join(INSTALL_PREFIX, hive)).lower(), f"nothing of it in {hive}")


CASES = {name[5:].replace("_", "-"): f for name, f in globals().items() if name.startswith("case_")}

if __name__ == "__main__":
    if len(sys.argv) != 2 or sys.argv[1] not in CASES:
        sys.exit("usage: wine_test.py " + "|".join(CASES))
    CASES[sys.argv[1]]()
    sys.exit(1 if failures else 0)
