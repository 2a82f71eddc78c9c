// What the devices of the plot channel (device.cpp, the same on every system) ask of the
// system under them. Each call returns 0 or the system's error code (errno on Linux, a
// Win32 error code on Windows), for runtime_io_error_number and runtime_device_error_number.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/system/device_names.h"

// The ports' paths on this system, COM1 to COM4 then LPT1 to LPT3; device_set_port_path
// changes them for the tests.
struct DevicePorts {
    char path[port_count][port_path_size];
};
extern DevicePorts device_ports;

// The discarding device (NUL), opened for writing.
int device_system_open_null(int& fd);
// A file created or emptied; character is set for a name that opens a device or a pipe,
// which then gets every write at once.
int device_system_create_file(const char* name, int& fd, bool& character);
// A port reached at its first write; the open does not wait for a carrier or a reader.
int device_system_open_port(const char* path, int& fd);
// All count bytes (system_write_all), to a character device or a file.
int device_system_write(int fd, const uint8_t* bytes, size_t count, bool character);
// Closes fd (above the standard ones); 0 or the error code.
int device_system_close(int fd);
// The device is closed: what was held for it is given back.
void device_system_closed();
