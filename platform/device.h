// The operating system's side of the plot channel: ports, the console and files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

enum class DeviceKind : uint8_t { closed, file, character };

struct Device {
    int fd;
    DeviceKind kind;
};

// Each returns 0 or a run-time error number. An empty name is standard output.
int device_open(std::string_view name, Device& dev);
int device_write(Device& dev, const uint8_t* bytes, size_t count);
int device_close(Device& dev);
