// The sheet is kept as its scale (in dots per inch, the PNG's own measure, so that what the
// window shows is the PNG that --dpi gives at that scale) and the whole-pixel position of
// its top-left corner in the window. Only the part of the sheet inside the window is drawn,
// into one texture the window's size: a zoom costs the window's pixels, not the sheet's.
#include "view/window_view.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "view/plot_page.h"
#include "view/png_writer.h"

extern char** environ;

namespace {

constexpr const char* program = "intersect-plot-view";
constexpr const char* desktop_entry = "intersect-plot-view";  // app/desktop/intersect-plot-view.desktop
constexpr double zoom_step = 1.4142135623730951;              // two steps double the size
constexpr double smallest_dpi = 2;
constexpr double largest_dpi = 2400;   // as --dpi
constexpr double fallback_dpi = 96;    // where the display does not tell its size
constexpr int fit_border = 8;          // pixels round the fitted sheet
constexpr int kept_in_view = 32;       // pixels of the sheet that a move leaves in the window
constexpr int largest_texture = 8192;  // a side; beyond it the window shows the background
constexpr uint32_t background = 0x808080;

struct ViewState {
    const PlotDrawing* drawing;
    PlotPage page;     // the sheet, as OUT's
    std::string plot;  // as given, "-" for standard input
    double png_dpi;
    SDL_Window* window;
    SDL_Renderer* renderer;
    SDL_Texture* texture;
    int texture_width, texture_height;
    std::vector<uint32_t> pixels;
    int window_width, window_height;
    double dpi;                     // the sheet's scale
    long left, top;                 // the sheet's top-left corner, window pixels
    int sheet_width, sheet_height;  // at dpi, as the PNG's
    bool dragging;
    bool fitted;  // the sheet follows the window's size until it is zoomed or moved
    bool trace;   // the tests' hook: a line on standard error for each frame
    bool ended;
};

ViewState view;

bool set_in_environment(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

// PLOT's name for the title: each control character and each byte that is not UTF-8 as
// \xNN, so that the title shows what the name holds.
std::string escaped_name(const std::string& name)
{
    std::string out;
    constexpr char hex[] = "0123456789abcdef";
    for (size_t i = 0; i < name.size();) {
        const unsigned char u = static_cast<unsigned char>(name[i]);
        size_t length = u < 0x80 ? 1 : (u >> 5) == 6 ? 2 : (u >> 4) == 14 ? 3 : (u >> 3) == 30 ? 4 : 0;
        if (u >= 0x80 && u < 0xc2) length = 0;
        if (length > 1) {
            bool whole = i + length <= name.size();
            for (size_t k = 1; whole && k < length; ++k) whole = (static_cast<unsigned char>(name[i + k]) >> 6) == 2;
            // Neither overlong nor a surrogate nor beyond U+10FFFF.
            const unsigned char next = whole ? static_cast<unsigned char>(name[i + 1]) : 0;
            if (whole && length == 3 && ((u == 0xe0 && next < 0xa0) || (u == 0xed && next >= 0xa0))) whole = false;
            if (whole && length == 4 && ((u == 0xf0 && next < 0x90) || (u == 0xf4 && next >= 0x90) || u > 0xf4))
                whole = false;
            if (whole) {
                out.append(name, i, length);
                i += length;
                continue;
            }
        }
        if (length == 1 && u >= 0x20 && u != 0x7f) {
            out += char(u);
        } else {
            out += "\\x";
            out += hex[u >> 4];
            out += hex[u & 15];
        }
        ++i;
    }
    return out;
}

std::string shown_name(const std::string& plot) { return plot == "-" ? "standard input" : escaped_name(plot); }

void tell(const std::string& what) { std::fprintf(stderr, "%s: %s\n", program, what.c_str()); }

// The display's pixels per inch from its size in millimetres: SDL's, of the monitor the
// window is on; where SDL has none (an X server without RandR's sizes), the X screen's own.
double display_dpi()
{
    float horizontal = 0;
    const int display = SDL_GetWindowDisplayIndex(view.window);
    if (display >= 0 && SDL_GetDisplayDPI(display, nullptr, &horizontal, nullptr) == 0 && horizontal >= 20 &&
        horizontal <= 2000)
        return horizontal;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(view.window, &info) && info.subsystem == SDL_SYSWM_X11) {
        Display* x = info.info.x11.display;
        const int screen = DefaultScreen(x);
        if (DisplayWidthMM(x, screen) > 0) {
            const double dpi = 25.4 * DisplayWidth(x, screen) / DisplayWidthMM(x, screen);
            if (dpi >= 20 && dpi <= 2000) return dpi;
        }
    }
    return fallback_dpi;
}

long clamped(long value, long low, long high) { return value < low ? low : value > high ? high : value; }

// The sheet at dpi, the sheet's point under (x, y) of the window kept there.
void set_scale(double dpi, int x, int y)
{
    dpi = dpi < smallest_dpi ? smallest_dpi : dpi > largest_dpi ? largest_dpi : dpi;
    const double ratio = dpi / view.dpi;
    view.left = x - std::lround((x - view.left) * ratio);
    view.top = y - std::lround((y - view.top) * ratio);
    view.dpi = dpi;
    plot_image_size(view.page, dpi, view.sheet_width, view.sheet_height);
    view.fitted = false;
}

// Moves the sheet, leaving some of it in the window.
void move_by(long dx, long dy)
{
    if (dx || dy) view.fitted = false;
    view.left = clamped(view.left + dx, kept_in_view - view.sheet_width, view.window_width - kept_in_view);
    view.top = clamped(view.top + dy, kept_in_view - view.sheet_height, view.window_height - kept_in_view);
}

void fit()
{
    const PlotPage& page = view.page;
    const double room_x = view.window_width - 2 * fit_border, room_y = view.window_height - 2 * fit_border;
    double dpi = 25.4 * std::fmin(room_x / page.width_mm, room_y / page.height_mm);
    dpi = dpi < smallest_dpi ? smallest_dpi : dpi > largest_dpi ? largest_dpi : dpi;
    view.dpi = dpi;
    plot_image_size(view.page, dpi, view.sheet_width, view.sheet_height);
    view.left = (view.window_width - view.sheet_width) / 2;
    view.top = (view.window_height - view.sheet_height) / 2;
    view.fitted = true;
}

// The pointer where it is in the window, else the window's middle.
void anchor(int& x, int& y)
{
    if (SDL_GetMouseFocus() == view.window) {
        SDL_GetMouseState(&x, &y);
        return;
    }
    x = view.window_width / 2;
    y = view.window_height / 2;
}

void zoom(double factor)
{
    int x, y;
    anchor(x, y);
    set_scale(view.dpi * factor, x, y);
}

// Draws the visible part of the sheet into the texture and shows it.
void render()
{
    SDL_GetRendererOutputSize(view.renderer, &view.window_width, &view.window_height);
    const int width = view.window_width < largest_texture ? view.window_width : largest_texture;
    const int height = view.window_height < largest_texture ? view.window_height : largest_texture;
    if (width < 1 || height < 1) return;
    if (!view.texture || view.texture_width != width || view.texture_height != height) {
        if (view.texture) SDL_DestroyTexture(view.texture);
        view.texture =
            SDL_CreateTexture(view.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
        view.texture_width = width;
        view.texture_height = height;
        view.pixels.assign(size_t(width) * size_t(height), background);
    }
    std::fill(view.pixels.begin(), view.pixels.end(), background);
    // The sheet's part inside the texture.
    const long x0 = view.left > 0 ? view.left : 0, y0 = view.top > 0 ? view.top : 0;
    const long x1 = std::min<long>(view.left + view.sheet_width, width);
    const long y1 = std::min<long>(view.top + view.sheet_height, height);
    if (x1 > x0 && y1 > y0) {
        const int part_width = int(x1 - x0), part_height = int(y1 - y0);
        std::vector<uint32_t> part(size_t(part_width) * size_t(part_height));
        if (draw_plot_part(*view.drawing, view.page, view.dpi, int(x0 - view.left), int(y0 - view.top), part_width,
                           part_height, part.data()))
            for (int y = 0; y < part_height; ++y)
                std::memcpy(&view.pixels[size_t(y0 + y) * size_t(width) + size_t(x0)],
                            &part[size_t(y) * size_t(part_width)], size_t(part_width) * 4);
    }
    SDL_SetRenderDrawColor(view.renderer, 0x80, 0x80, 0x80, 255);
    SDL_RenderClear(view.renderer);
    if (view.texture) {
        SDL_UpdateTexture(view.texture, nullptr, view.pixels.data(), width * 4);
        const SDL_Rect whole{0, 0, width, height};
        SDL_RenderCopy(view.renderer, view.texture, nullptr, &whole);
    }
    SDL_RenderPresent(view.renderer);
    if (view.trace)
        std::fprintf(stderr, "%s: frame: dpi %.17g sheet %ld %ld %d %d window %d %d\n", program, view.dpi, view.left,
                     view.top, view.sheet_width, view.sheet_height, view.window_width, view.window_height);
}

// Where a saved file goes: PLOT's name with the extension in place of its own, in its
// directory (standard input's in the working directory, as plot.EXT); never over a file
// that is there, which gets a number instead (name-2.pdf).
std::string saved_name(const char* extension)
{
    std::string stem = view.plot == "-" ? "plot" : view.plot;
    const size_t slash = stem.find_last_of('/');
    const size_t dot = stem.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1)) stem.resize(dot);
    for (int number = 1; number < 1000; ++number) {
        std::string name = stem;
        if (number > 1) name.append("-").append(std::to_string(number));
        name.append(extension);
        struct stat status;
        if (lstat(name.c_str(), &status) != 0 && errno == ENOENT) return name;
    }
    return {};
}

void save(const char* extension)
{
    const std::string name = saved_name(extension);
    if (name.empty()) {
        tell("cannot save: every name of the form " + shown_name(view.plot) + "-N" + extension + " is taken");
        return;
    }
    if (plot_view_write(*view.drawing, view.page, view.png_dpi, name)) tell("saved " + escaped_name(name));
}

// The PDF that OUT .pdf writes, in a directory of its own that goes when lp has read it; lp
// is run without a shell, its arguments passed as they stand.
void print()
{
    const char* tmp = set_in_environment("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    std::string dir = std::string(tmp) + "/intersect-plot-view-XXXXXX";
    if (!mkdtemp(dir.data())) {
        tell("cannot print: " + std::string(tmp) + ": " + std::strerror(errno));
        return;
    }
    const std::string pdf = dir + "/plot.pdf";
    if (plot_view_write(*view.drawing, view.page, view.png_dpi, pdf)) {
        const std::string title = view.plot == "-" ? "standard input" : view.plot;
        const char* argv[] = {"lp", "-t", title.c_str(), "--", pdf.c_str(), nullptr};
        pid_t pid;
        const int error = posix_spawnp(&pid, "lp", nullptr, nullptr, const_cast<char* const*>(argv), environ);
        int status = 0;
        if (error != 0)
            tell(std::string("cannot print: lp: ") + std::strerror(error));
        else if (waitpid(pid, &status, 0) == pid && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
            tell("cannot print: lp failed");
        else
            tell("sent " + shown_name(view.plot) + " to the printer");
    }
    unlink(pdf.c_str());
    rmdir(dir.c_str());
}

void on_key(const SDL_Keysym& key)
{
    const int step_x = view.window_width / 8 > 1 ? view.window_width / 8 : 1;
    const int step_y = view.window_height / 8 > 1 ? view.window_height / 8 : 1;
    switch (key.sym) {
    case SDLK_PLUS:
    case SDLK_EQUALS:
    case SDLK_KP_PLUS: zoom(zoom_step); break;
    case SDLK_MINUS:
    case SDLK_KP_MINUS: zoom(1 / zoom_step); break;
    case SDLK_LEFT: move_by(step_x, 0); break;
    case SDLK_RIGHT: move_by(-step_x, 0); break;
    case SDLK_UP: move_by(0, step_y); break;
    case SDLK_DOWN: move_by(0, -step_y); break;
    case SDLK_f: fit(); break;
    case SDLK_1:
    case SDLK_KP_1: {
        int x, y;
        anchor(x, y);
        set_scale(display_dpi(), x, y);
        break;
    }
    case SDLK_p: print(); return;
    case SDLK_s: save(".pdf"); return;
    case SDLK_v: save(".svg"); return;
    case SDLK_g: save(".png"); return;
    case SDLK_q:
    case SDLK_ESCAPE: view.ended = true; return;
    default: return;
    }
    render();
}

void handle(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_QUIT: view.ended = true; break;
    case SDL_KEYDOWN: on_key(event.key.keysym); break;
    case SDL_MOUSEWHEEL:
        if (event.wheel.y != 0) {
            zoom(event.wheel.y > 0 ? zoom_step : 1 / zoom_step);
            render();
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.button == SDL_BUTTON_LEFT) view.dragging = true;
        break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_LEFT) view.dragging = false;
        break;
    case SDL_MOUSEMOTION:
        if (view.dragging && (event.motion.xrel || event.motion.yrel)) {
            move_by(event.motion.xrel, event.motion.yrel);
            render();
        }
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: view.ended = true; break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            SDL_GetRendererOutputSize(view.renderer, &view.window_width, &view.window_height);
            if (view.fitted)
                fit();
            else
                move_by(0, 0);
            render();
            break;
        case SDL_WINDOWEVENT_EXPOSED: render(); break;
        default: break;
        }
        break;
    default: break;
    }
}

// The display chosen from the environment, as the programs choose it; false, with the
// line told, where there is none.
bool start_video()
{
    const bool asked = set_in_environment("SDL_VIDEODRIVER");
    const bool x11 = !asked && set_in_environment("DISPLAY");
    const bool wayland = !asked && !x11 && set_in_environment("WAYLAND_DISPLAY");
    if (!asked && !x11 && !wayland) {
        tell("no display: neither DISPLAY nor WAYLAND_DISPLAY is set");
        return false;
    }
    if (wayland && std::getenv("WAYLAND_DISPLAY")[0] != '/' && !set_in_environment("XDG_RUNTIME_DIR")) {
        tell("no display: WAYLAND_DISPLAY is set, but not XDG_RUNTIME_DIR, where its socket is");
        return false;
    }
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The window's class on X11 (WM_CLASS) and its app_id on Wayland: the desktop entry's
    // name, by which the desktop gives the window the entry's name and icon, whatever the
    // program's file is called (SDL's own choice). A class the person set is kept.
    setenv("SDL_VIDEO_X11_WMCLASS", desktop_entry, 0);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", desktop_entry, 0);
    if (x11) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (wayland) SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        // On X11 the software renderer's pixels go to the window without GL, which would make
        // SDL re-create the window behind our back; SDL's Wayland driver gives a window no
        // surface without it.
        const char* driver = SDL_GetCurrentVideoDriver();
        if (driver && std::strcmp(driver, "x11") == 0) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        return true;
    }
    if (x11)
        tell(std::string("no display: cannot connect to the X display ") + std::getenv("DISPLAY"));
    else if (wayland)
        tell(std::string("no display: cannot connect to the Wayland display ") + std::getenv("WAYLAND_DISPLAY"));
    else
        tell(std::string("no display: SDL's video driver ") + std::getenv("SDL_VIDEODRIVER") + " did not start");
    return false;
}

// The window's first size: the sheet's shape, nine tenths of the display's usable height
// (or width, where the sheet lies wide).
void first_size(int& width, int& height)
{
    SDL_Rect usable{0, 0, 800, 600};
    SDL_GetDisplayUsableBounds(0, &usable);
    const PlotPage& page = view.page;
    height = usable.h * 9 / 10;
    width = int(std::lround(height * page.width_mm / page.height_mm));
    if (width > usable.w * 9 / 10) {
        width = usable.w * 9 / 10;
        height = int(std::lround(width * page.height_mm / page.width_mm));
    }
    width = width < 64 ? 64 : width;
    height = height < 64 ? 64 : height;
}

}  // namespace

int show_plot_window(const PlotDrawing& drawing, const PlotPage& page, const std::string& plot, double png_dpi)
{
    view.drawing = &drawing;
    view.page = page;
    view.plot = plot;
    view.png_dpi = png_dpi;
    view.trace = set_in_environment("INTERSECT_PLOT_VIEW_TRACE");
    if (!start_video()) return 1;
    const std::string title = shown_name(plot) + " - " + program;
    int width, height;
    first_size(width, height);
    view.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                   SDL_WINDOW_RESIZABLE);
    // The software renderer: the texture's pixels reach the window as they are.
    view.renderer = view.window ? SDL_CreateRenderer(view.window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    if (!view.renderer) {
        tell(std::string("cannot open a window: ") + SDL_GetError());
        if (view.window) SDL_DestroyWindow(view.window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return 1;
    }
    // The icon the desktop shows for the window (on X11, _NET_WM_ICON): SDL copies it.
    if (SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(window_view_icon.rgb),
                                                               window_view_icon.size, window_view_icon.size, 24,
                                                               window_view_icon.size * 3, SDL_PIXELFORMAT_RGB24)) {
        SDL_SetWindowIcon(view.window, icon);
        SDL_FreeSurface(icon);
    }
    SDL_GetRendererOutputSize(view.renderer, &view.window_width, &view.window_height);
    view.dpi = 100;
    fit();
    render();
    while (!view.ended) {
        SDL_Event event;
        bool any = false;
        while (!view.ended && SDL_PollEvent(&event)) {
            any = true;
            handle(event);
        }
        if (!any) SDL_Delay(10);
    }
    if (view.texture) SDL_DestroyTexture(view.texture);
    SDL_DestroyRenderer(view.renderer);
    SDL_DestroyWindow(view.window);
    // SDL's video is left to the process's end: its quit unloads the X libraries it loaded,
    // whose caches would then count as leaks that no suppression can name.
    return 0;
}
