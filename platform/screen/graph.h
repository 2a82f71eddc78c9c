// The graphics screen: a 640 x 480 screen of 16 colours with 8 x 8-pixel text.
// Coordinates are 16-bit pixels, x to the right, y downward. The operations that need
// started graphics (clear, set colour, move to, line to, line, text at, highest colour)
// end the program with the line "BGI Error: Graphics not initialized (use InitGraph)"
// on standard output and exit status 1 when graphics has not started.
#pragma once

#include <cstdint>
#include <string_view>

// Driver and mode codes reported by detection; a driver code below 0 means no graphics
// hardware was found.
constexpr int16_t graph_driver_none = -2;
constexpr int16_t graph_driver_vga = 9;
constexpr int16_t graph_mode_vga_hi = 2;

void graph_detect(int16_t& driver, int16_t& mode);
// Starts graphics with the driver and mode (in and out); path is where a driver would be
// looked for. With no graphics hardware graphics stays off and driver becomes negative.
void graph_start(int16_t& driver, int16_t& mode, std::string_view path);
int16_t graph_max_x();
int16_t graph_max_y();
void graph_aspect_ratio(uint16_t& xasp, uint16_t& yasp);
int16_t graph_max_color();
void graph_clear();
void graph_set_color(int16_t color);
void graph_move_to(int16_t x, int16_t y);
void graph_line_to(int16_t x, int16_t y);
// Both end points drawn; the current position stays where it was.
void graph_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
// Text in code page 437, its upper-left corner at (x, y); foreground pixels only.
void graph_text_at(int16_t x, int16_t y, std::string_view text);
void graph_close();
