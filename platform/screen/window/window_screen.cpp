// The window backend of the screen: an SDL2 window that shows the framebuffer at the
// largest whole-number scale that fits, and a PC keyboard fed from the window's keys.
// The window only shows the picture; every pixel is drawn by the screen core.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cerrno>  // program_invocation_short_name
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include "platform/screen/backend.h"
#include "platform/screen/graph.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/keymap.h"
#include "platform/screen/screen.h"
#include "platform/screen/window/window_icon.h"
#include "platform/screen/window/window_keys.h"
#include "platform/system/fp_traps.h"
#include "platform/system/runtime.h"
#include "platform/system/write_all.h"

namespace {

struct WindowState {
    bool video_on;
    bool wayland;      // SDL's Wayland driver shows the window
    bool shown;        // the first frame has been presented
    bool idle_before;  // the last poll left the keyboard empty
    SDL_Window* window;
};

WindowState win;

bool set_in_environment(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

// The display the window goes to, chosen from the environment before SDL looks: left to
// itself SDL would try every driver in turn, a Wayland connection that is not there
// among them (libwayland then complains on standard error), and fall back to drivers
// that show nothing. Where both are set, X11 is taken, as SDL itself would.
enum class DisplayKind : uint8_t { none, asked, x11, wayland };

DisplayKind display_kind()
{
    if (set_in_environment("SDL_VIDEODRIVER")) return DisplayKind::asked;  // the person's choice
    if (set_in_environment("DISPLAY")) return DisplayKind::x11;
    if (set_in_environment("WAYLAND_DISPLAY")) return DisplayKind::wayland;
    return DisplayKind::none;
}

// Why graphics did not start, for the line on standard error.
void note_failure(std::initializer_list<std::string_view> parts) { runtime_note_failure(runtime_graphics_stop, parts); }

// What a library wrote on standard error while SDL's video started (libwayland's "error:
// XDG_RUNTIME_DIR is invalid or not set in the environment."): its first line, which the
// failure's one line then tells in place of SDL's own words.
struct LibraryWords {
    size_t len;
    char text[256];
};

LibraryWords library_words;

// Starts SDL's video. A library may complain on standard error before SDL fails
// (libwayland; Xlib where the X server refuses the connection, with the server's reason
// and an empty line): that text is held in a memory file and passed on where the start
// succeeds, or made part of the one line where it fails.
bool start_video()
{
    library_words.len = 0;
    const int held = memfd_create("library-words", MFD_CLOEXEC);
    const int saved = held < 0 ? -1 : fcntl(2, F_DUPFD_CLOEXEC, 0);
    if (saved >= 0) dup2(held, 2);
    const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (saved < 0) {
        if (held >= 0) close(held);
        return started;
    }
    dup2(saved, 2);
    close(saved);
    char words[4096];
    const ssize_t n = pread(held, words, sizeof words, 0);
    close(held);
    if (n <= 0) return started;
    if (started) {
        system_write_all(2, words, size_t(n));
        return true;
    }
    std::string_view first(words, size_t(n));
    first.remove_prefix(std::min(first.find_first_not_of('\n'), first.size()));
    first = first.substr(0, first.find('\n'));
    if (first.rfind("error: ", 0) == 0) first.remove_prefix(7);
    library_words.len = first.copy(library_words.text, sizeof library_words.text - 1);
    return false;
}

// SDL's words for its last failure, after ": ", or nothing where it has none; a library's
// words on standard error in their place where there were any.
std::string_view sdl_reason()
{
    // Room for ": ", the library's words and an end for SDL's.
    static char reason[2 + sizeof library_words.text];
    if (library_words.len > 0) {
        reason[0] = ':';
        reason[1] = ' ';
        const size_t len = std::min(library_words.len, sizeof reason - 2);
        std::memcpy(reason + 2, library_words.text, len);
        return {reason, len + 2};
    }
    const char* words = SDL_GetError();
    if (!words || !*words) return {};
    reason[0] = ':';
    reason[1] = ' ';
    std::strncpy(reason + 2, words, sizeof reason - 3);
    return reason;
}

// Where the display is there but the process is at a limit of its own (open files,
// address space), SDL only says that its driver is not available: the limit is found by
// asking for what a connection needs, two descriptors and some room for the libraries.
// The system's words for the limit met, or nullptr.
const char* limit_met()
{
    int taken[2] = {-1, -1};
    int err = 0;
    for (int& fd : taken) {
        fd = fcntl(2, F_DUPFD_CLOEXEC, 0);
        if (fd < 0 && (errno == EMFILE || errno == ENFILE)) err = errno;
    }
    for (const int fd : taken)
        if (fd >= 0) close(fd);
    rlimit space{};
    if (!err && getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY) {
        constexpr size_t room = size_t(16) << 20;
        void* probe = mmap(nullptr, room, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (probe == MAP_FAILED)
            err = errno;
        else
            munmap(probe, room);
    }
    return err ? runtime_reason(err) : nullptr;
}

void note_no_connection(DisplayKind display)
{
    const char* limit = limit_met();
    switch (display) {
    case DisplayKind::x11:
        // Xlib says something only where a server answered and refused (its
        // authorisation, most often): that display is there.
        if (library_words.len > 0)
            note_failure({"the X display ", std::getenv("DISPLAY"), " refused the connection",
                          limit ? std::string_view(": ") : std::string_view(), limit ? limit : sdl_reason()});
        else if (limit)
            note_failure({"cannot connect to the X display ", std::getenv("DISPLAY"), ": ", limit});
        else
            note_failure({"no display: cannot connect to the X display ", std::getenv("DISPLAY")});
        break;
    case DisplayKind::wayland:
        if (limit)
            note_failure({"cannot connect to the Wayland display ", std::getenv("WAYLAND_DISPLAY"), ": ", limit});
        else
            note_failure({"no display: cannot connect to the Wayland display ", std::getenv("WAYLAND_DISPLAY")});
        break;
    default:
        note_failure({"no display: SDL's video driver ", std::getenv("SDL_VIDEODRIVER"), " did not start",
                      limit ? std::string_view(": ") : std::string_view(), limit ? limit : sdl_reason()});
        break;
    }
}

// The X connection lost while the window is up (the server gone, the client killed):
// Xlib's own handler would print two lines of its own and end with status 1. Ours says
// what happened in one line and ends with the same status, by the normal end's exit
// procedures, so the plot channel hands everything over.
int on_lost_x_connection(void*)
{
    const char* display = std::getenv("DISPLAY");
    runtime_note_failure(runtime_graphics_stop, {"lost the connection to the X display ", display ? display : "",
                                                 " (the server ended, or it closed the window's connection)"});
    runtime_say_failure(runtime_graphics_stop);
    std::exit(1);
}

// SDL loads Xlib itself: its handler is set through the library SDL loaded.
void catch_lost_x_connection()
{
    void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!xlib) return;
    using Handler = int (*)(void*);
    using SetHandler = Handler (*)(Handler);
    if (const auto set = reinterpret_cast<SetHandler>(dlsym(xlib, "XSetIOErrorHandler"))) set(on_lost_x_connection);
    dlclose(xlib);  // still loaded: SDL holds it
}

// Room for what a Wayland compositor does not count in the usable area: the shell's panel
// and the title bar that the window's decoration library draws (SDL cannot ask for either).
constexpr int wayland_frame_width = 16;
constexpr int wayland_frame_height = 80;

// The largest whole-number scale of the screen at which the window fits the desktop's
// usable area.
int initial_scale()
{
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
    if (win.wayland) {
        usable.w -= wayland_frame_width;
        usable.h -= wayland_frame_height;
    }
    const int by_width = usable.w / screen_width;
    const int by_height = usable.h / screen_height;
    const int scale = by_width < by_height ? by_width : by_height;
    return scale < 1 ? 1 : scale;
}

// A pixel of 1 to 4 bytes as SDL keeps it: 2 and 4 bytes as an integer in the machine's
// byte order, 3 bytes the value's low three from the most significant on a big-endian
// machine (from the least on a little-endian one).
void put_pixel(uint8_t* at, int bytes, uint32_t value)
{
    switch (bytes) {
    case 1: *at = uint8_t(value); break;
    case 2: {
        const uint16_t v = uint16_t(value);
        std::memcpy(at, &v, 2);
        break;
    }
    case 3:
#if SDL_BYTEORDER == SDL_BIG_ENDIAN
        at[0] = uint8_t(value >> 16), at[1] = uint8_t(value >> 8), at[2] = uint8_t(value);
#else
        at[0] = uint8_t(value), at[1] = uint8_t(value >> 8), at[2] = uint8_t(value >> 16);
#endif
        break;
    default: std::memcpy(at, &value, 4); break;
    }
}

// The framebuffer into the window's surface: nearest-neighbour at a whole-number scale,
// centred on black.
void present()
{
    SDL_Surface* surface = SDL_GetWindowSurface(win.window);
    if (!surface) return;
    const int bytes = surface->format->BytesPerPixel;
    uint32_t colors[16];
    for (int i = 0; i < 16; ++i)
        colors[i] = SDL_MapRGB(surface->format, screen_palette[i].r, screen_palette[i].g, screen_palette[i].b);
    const int by_width = surface->w / screen_width;
    const int by_height = surface->h / screen_height;
    int scale = by_width < by_height ? by_width : by_height;
    if (scale < 1) scale = 1;
    const int left = (surface->w - screen_width * scale) / 2;
    const int top = (surface->h - screen_height * scale) / 2;
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    for (int dy = top < 0 ? 0 : top; dy < surface->h && dy < top + screen_height * scale; ++dy) {
        const uint8_t* source = screen_framebuffer.pixels[(dy - top) / scale];
        uint8_t* row = static_cast<uint8_t*>(surface->pixels) + ptrdiff_t(dy) * surface->pitch;
        for (int dx = left < 0 ? 0 : left; dx < surface->w && dx < left + screen_width * scale; ++dx)
            put_pixel(row + ptrdiff_t(dx) * bytes, bytes, colors[source[(dx - left) / scale]]);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    SDL_UpdateWindowSurface(win.window);
}

void handle(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_KEYDOWN:
        keymap_press(window_key_of(event.key.keysym.scancode, event.key.keysym.sym),
                     window_modifiers_of(event.key.keysym.mod));
        break;
    case SDL_QUIT: keyboard_close(); break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: keyboard_close(); break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            if (win.shown) present();
            break;
        default:
            // On Wayland the decorations' parts are applied with the window's next frame:
            // each change of the window's state brings one, so that the title bar and the
            // close button come with the picture, not only when the pointer enters.
            if (win.shown && win.wayland) present();
            break;
        }
        break;
    default: break;
    }
}

}  // namespace

bool backend_detect(int16_t& driver, int16_t& mode)
{
    if (!win.video_on) {
        FpTrapsMasked masked;
        const DisplayKind display = display_kind();
        if (display == DisplayKind::none) {
            note_failure({"no display: neither DISPLAY nor WAYLAND_DISPLAY is set"});
            return false;
        }
        // A socket name without a path lies in XDG_RUNTIME_DIR; without it libwayland
        // could only complain.
        if (display == DisplayKind::wayland && std::getenv("WAYLAND_DISPLAY")[0] != '/' &&
            !set_in_environment("XDG_RUNTIME_DIR")) {
            note_failure({"no display: WAYLAND_DISPLAY is set, but not XDG_RUNTIME_DIR, where its socket is"});
            return false;
        }
        // SIGINT and SIGTERM stay ours.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (display == DisplayKind::x11) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        if (display == DisplayKind::wayland) SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
        if (!start_video()) {
            note_no_connection(display);
            return false;
        }
        const char* driver_name = SDL_GetCurrentVideoDriver();
        win.wayland = driver_name && std::strcmp(driver_name, "wayland") == 0;
        // On X11 the picture goes to the window without GL, which would make SDL re-create
        // the window behind our back. SDL's Wayland driver gives a window no surface without.
        if (!win.wayland) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (driver_name && std::strcmp(driver_name, "x11") == 0) catch_lost_x_connection();
        win.video_on = true;
    }
    driver = graph_driver_vga;
    mode = graph_mode_vga_hi;
    return true;
}

bool backend_start(int16_t driver, int16_t mode)
{
    if (!win.video_on || driver != graph_driver_vga || mode != graph_mode_vga_hi) return false;
    if (win.window) return true;
    FpTrapsMasked masked;
    const int scale = initial_scale();
    // Hidden until the drawing is done, so that the first frame shown is the picture.
    win.window =
        SDL_CreateWindow(program_invocation_short_name, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         screen_width * scale, screen_height * scale, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (!win.window) {
        note_failure({"cannot open a window", sdl_reason()});
        return false;
    }
    // A window without a surface would never show the picture: no graphics, rather than a
    // wait for a key in front of nothing.
    if (!SDL_GetWindowSurface(win.window)) {
        note_failure({"cannot show the picture: the window has no surface to draw in", sdl_reason()});
        SDL_DestroyWindow(win.window);
        win.window = nullptr;
        return false;
    }
    SDL_SetWindowMinimumSize(win.window, screen_width, screen_height);
    // The icon the desktop shows for the window (on X11, _NET_WM_ICON): SDL copies it.
    if (SDL_Surface* icon =
            SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(window_icon.rgb), window_icon.size,
                                               window_icon.size, 24, window_icon.size * 3, SDL_PIXELFORMAT_RGB24)) {
        SDL_SetWindowIcon(win.window, icon);
        SDL_FreeSurface(icon);
    }
    win.shown = false;
    win.idle_before = false;
    return true;
}

// The first poll comes after the drawing: the window appears with the picture. A poll
// that finds nothing to do after one that left the keyboard empty sleeps 10 ms, so that
// the program's wait does not spin the processor.
void backend_poll()
{
    if (!win.window) return;
    FpTrapsMasked masked;
    if (!win.shown) {
        SDL_ShowWindow(win.window);
        win.shown = true;
        present();
    }
    SDL_Event event;
    bool any = false;
    while (SDL_PollEvent(&event)) {
        handle(event);
        any = true;
    }
    // A plain sleep, not SDL_WaitEventTimeout: that one wakes itself through a second X
    // connection that can meet the window already destroyed at the end, an X error that
    // ends the program with status 1.
    if (!any && win.idle_before && !keyboard_has_key()) SDL_Delay(10);
    win.idle_before = !keyboard_has_key();
}

void backend_close()
{
    FpTrapsMasked masked;
    if (win.window) SDL_DestroyWindow(win.window);
    win.window = nullptr;
    if (win.video_on) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    win.video_on = false;
}

// A person at the terminal or in the window: the console's Ctrl+C is the keyboard's break.
const bool backend_console_break = true;

// Standard input is the terminal's.
void backend_console_input() {}
