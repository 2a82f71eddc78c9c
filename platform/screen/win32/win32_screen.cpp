// The Win32 window backend of the screen: a window that shows the framebuffer, kept as a
// device-independent bitmap of 16 palette colours, with StretchDIBits at the largest
// whole-number scale that fits, and a PC keyboard fed from the window's key messages.
// The window only shows the picture; every pixel is drawn by the screen core.
#include <windows.h>

#include "platform/screen/backend.h"
#include "platform/screen/graph.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/keymap.h"
#include "platform/screen/screen.h"
#include "platform/screen/win32/win32_keys.h"
#include "platform/system/fp_traps.h"
#include "platform/system/runtime.h"

namespace {

struct PaletteBitmapInfo {
    BITMAPINFOHEADER header;
    RGBQUAD colors[16];
};

struct Win32ScreenState {
    bool class_registered;
    bool shown;        // the first frame has been painted
    bool idle_before;  // the last poll left the keyboard empty
    HWND window;
    PaletteBitmapInfo bitmap;
};

Win32ScreenState win;

constexpr wchar_t window_class[] = L"intersect-screen";

void note_failure(std::initializer_list<std::string_view> parts) { runtime_note_failure(runtime_graphics_stop, parts); }

// The framebuffer into the window: nearest-neighbour at a whole-number scale, centred on
// black.
void paint(HDC dc)
{
    RECT client;
    GetClientRect(win.window, &client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    int scale = width / screen_width < height / screen_height ? width / screen_width : height / screen_height;
    if (scale < 1) scale = 1;
    const int left = (width - screen_width * scale) / 2;
    const int top = (height - screen_height * scale) / 2;
    // Black around the picture, not under it, so that it does not flicker.
    const HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    const RECT bands[4] = {{0, 0, width, top},
                           {0, top + screen_height * scale, width, height},
                           {0, top, left, top + screen_height * scale},
                           {left + screen_width * scale, top, width, top + screen_height * scale}};
    for (const RECT& band : bands)
        if (band.right > band.left && band.bottom > band.top) FillRect(dc, &band, black);
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchDIBits(dc, left, top, screen_width * scale, screen_height * scale, 0, 0, screen_width, screen_height,
                  screen_framebuffer.pixels, reinterpret_cast<const BITMAPINFO*>(&win.bitmap), DIB_RGB_COLORS, SRCCOPY);
}

// The layout's unshifted character on the key, for the keys that carry one.
char layout_char_of(UINT virtual_key)
{
    const UINT c = MapVirtualKeyW(virtual_key, MAPVK_VK_TO_CHAR) & 0x7FFF;
    return c > ' ' && c < 127 ? char(c) : '\0';
}

uint8_t modifiers_now()
{
    return win32_modifiers_of(GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0, GetKeyState(VK_MENU) < 0,
                              (GetKeyState(VK_CAPITAL) & 1) != 0, (GetKeyState(VK_NUMLOCK) & 1) != 0);
}

LRESULT CALLBACK on_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_SYSKEYDOWN:
        // Alt+F4 closes the window, as the system has it; the program then ends as on a key.
        if (wparam == VK_F4) return DefWindowProcW(window, message, wparam, lparam);
        [[fallthrough]];
    case WM_KEYDOWN: {
        const UINT scan = UINT(lparam >> 16) & 0xFF;
        const bool extended = (lparam >> 24 & 1) != 0;
        const UINT vk = UINT(wparam);
        keymap_press(win32_key_of(vk, scan, extended, layout_char_of(vk)), modifiers_now());
        // Alt and F10 would open the window menu and stop the keys: they are the program's.
        return 0;
    }
    case WM_SYSKEYUP:
    case WM_SYSCHAR: return 0;
    case WM_CLOSE: keyboard_close(); return 0;  // the program ends as on a key
    case WM_ERASEBKGND: return 1;               // paint covers everything
    case WM_PAINT: {
        PAINTSTRUCT ps;
        const HDC dc = BeginPaint(window, &ps);
        paint(dc);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_GETMINMAXINFO: {
        RECT frame = {0, 0, screen_width, screen_height};
        AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
        auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
        info->ptMinTrackSize = {frame.right - frame.left, frame.bottom - frame.top};
        return 0;
    }
    default: return DefWindowProcW(window, message, wparam, lparam);
    }
}

// The largest whole-number scale at which the window, frame and title included, fits the
// desktop's work area.
int initial_scale()
{
    RECT work;
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) return 1;
    int scale = 1;
    for (int next = 2;; ++next) {
        RECT frame = {0, 0, screen_width * next, screen_height * next};
        AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
        if (frame.right - frame.left > work.right - work.left || frame.bottom - frame.top > work.bottom - work.top)
            break;
        scale = next;
    }
    return scale;
}

// Why the system said no, after ": ".
void note_system_failure(std::string_view what)
{
    const DWORD err = GetLastError();
    note_failure({what, ": ", runtime_reason(int(err))});
}

}  // namespace

bool backend_detect(int16_t& driver, int16_t& mode)
{
    if (!win.class_registered) {
        FpTrapsMasked masked;
        // A program of a service or of a desktop that shows nothing has no screen to open a
        // window on.
        if (GetSystemMetrics(SM_CXSCREEN) <= 0) {
            note_failure({"no display: the session has no desktop to show a window on"});
            return false;
        }
        // The picture's pixels are the screen's own, not stretched by the system's scaling.
        SetProcessDPIAware();
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = on_message;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        wc.hIcon = LoadIconW(wc.hInstance, MAKEINTRESOURCEW(1));
        wc.lpszClassName = window_class;
        if (!RegisterClassExW(&wc)) {
            note_system_failure("cannot register the window class");
            return false;
        }
        win.class_registered = true;
        BITMAPINFOHEADER& h = win.bitmap.header;
        h.biSize = sizeof h;
        h.biWidth = screen_width;
        h.biHeight = -screen_height;  // top-down, as the framebuffer's rows are
        h.biPlanes = 1;
        h.biBitCount = 8;
        h.biCompression = BI_RGB;
        h.biClrUsed = 16;
        for (int i = 0; i < 16; ++i)
            win.bitmap.colors[i] = {screen_palette[i].b, screen_palette[i].g, screen_palette[i].r, 0};
    }
    driver = graph_driver_vga;
    mode = graph_mode_vga_hi;
    return true;
}

bool backend_start(int16_t driver, int16_t mode)
{
    if (!win.class_registered || driver != graph_driver_vga || mode != graph_mode_vga_hi) return false;
    if (win.window) return true;
    FpTrapsMasked masked;
    const int scale = initial_scale();
    RECT frame = {0, 0, screen_width * scale, screen_height * scale};
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    wchar_t title[64];
    const char* name = runtime_program_name();
    size_t n = 0;
    for (; name[n] && n + 1 < sizeof title / sizeof title[0]; ++n)
        title[n] = wchar_t(static_cast<unsigned char>(name[n]));
    title[n] = L'\0';
    // Hidden until the drawing is done, so that the first frame shown is the picture.
    win.window = CreateWindowExW(0, window_class, title, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                 frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    if (!win.window) {
        note_system_failure("cannot open a window");
        return false;
    }
    win.shown = false;
    win.idle_before = false;
    return true;
}

// The first poll comes after the drawing: the window appears with the picture. A poll
// that finds nothing to do after one that left the keyboard empty waits up to 10 ms for
// the window's next message, so that the program's wait does not spin the processor.
void backend_poll()
{
    if (!win.window) return;
    FpTrapsMasked masked;
    if (!win.shown) {
        ShowWindow(win.window, SW_SHOWNORMAL);
        SetForegroundWindow(win.window);
        UpdateWindow(win.window);
        win.shown = true;
    }
    MSG message;
    bool any = false;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageW(&message);
        any = true;
    }
    if (!any && win.idle_before && !keyboard_has_key()) MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    win.idle_before = !keyboard_has_key();
}

void backend_close()
{
    FpTrapsMasked masked;
    if (win.window) DestroyWindow(win.window);
    win.window = nullptr;
}

// A person at the console or in the window: the console's Ctrl+C is the keyboard's break.
const bool backend_console_break = true;

// Standard input is the console's.
void backend_console_input() {}
