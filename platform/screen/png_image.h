// The framebuffer as a 16-colour palette PNG.
#pragma once

#include "platform/screen/screen.h"

// Returns false (and writes a message to standard error) when the file cannot be written.
bool framebuffer_write_png(const Framebuffer& fb, const char* path);
