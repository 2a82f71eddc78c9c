// The operating system's side of the plot channel: ports, the console and files.
//
// Names are matched as DOS matched device names: case-insensitive, with or without a
// trailing ":". "COM1" to "COM4" and "AUX" (COM1) are the serial ports, "LPT1" to "LPT3"
// and "PRN" (LPT1) the parallel ports, "NUL" discards, "CON" and the empty name are the
// console (standard output). Any other name is a file, created or emptied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// How the channel hands its buffer over: a file when the buffer is full, a character
// device (port, console, or a name that opens a device, a pipe or a socket) after every
// write.
enum class DeviceKind : uint8_t { closed, file, character };

struct Device {
    int fd;  // -1 while a port has not been reached
    DeviceKind kind;
    int8_t port;     // index into the port table, or -1
    char name[256];  // the name it was opened by, for the words on a failure
};

// Each returns 0 or a run-time error number. Opening a port name always succeeds: the
// port is reached (opened) at the first write, whose failure is a device error 152 to 162.
// A failure is noted in the system's terms for the stop it leads to (runtime_note_failure).
int device_open(std::string_view name, Device& dev);
int device_write(Device& dev, const uint8_t* bytes, size_t count);
// Closes what the device holds; the console stays open.
int device_close(Device& dev);
// From a signal handler, as the program ends by that signal: hands the bytes over and
// closes the device, with write(2) and close(2) alone; no log line, no error number.
void device_hand_over_at_signal(const Device& dev, const uint8_t* bytes, size_t count);

// For tests only: points the port of that name ("COM1", "LPT2", ...) at another path, so
// that a test can put a FIFO, a pty or a missing node behind it. False for an unknown name.
// The programs never call it: they read no settings.
bool device_set_port_path(std::string_view port, std::string_view path);
