// The framebuffer as a 4-bit palette PNG, for a system without libpng (Windows): the
// image data in stored deflate blocks, so that no compressor is needed. The same pixels
// as png_image.cpp's file, in a bigger file; no time stamp or text chunk.
#include <cstdio>
#include <cstring>

#include "platform/screen/png_image.h"
#include "platform/system/fp_traps.h"

namespace {

constexpr size_t row_bytes = 1 + screen_width / 2;  // the filter byte (none), two pixels a byte
constexpr size_t raw_bytes = row_bytes * screen_height;
constexpr size_t block_size = 65535;
constexpr size_t block_count = (raw_bytes + block_size - 1) / block_size;
constexpr size_t idat_bytes = 2 + raw_bytes + 5 * block_count + 4;

struct PngFile {
    size_t len;
    uint8_t bytes[8 + 25 + 12 + 48 + 12 + idat_bytes + 12];
};

PngFile png_file;

uint32_t crc_of(const uint8_t* p, size_t n)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k) crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return ~crc;
}

void put(uint8_t b) { png_file.bytes[png_file.len++] = b; }

void put32(uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) put(uint8_t(v >> shift));
}

// A chunk: its length, type and data, then the CRC of type and data. The data is written
// by fill, which puts it at the end of the file.
template <typename Fill>
void chunk(const char* type, uint32_t length, Fill fill)
{
    put32(length);
    const size_t start = png_file.len;
    for (int i = 0; i < 4; ++i) put(uint8_t(type[i]));
    fill();
    put32(crc_of(png_file.bytes + start, png_file.len - start));
}

}  // namespace

bool framebuffer_write_png(const Framebuffer& fb, const char* path)
{
    png_file.len = 0;
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (const uint8_t b : signature) put(b);
    chunk("IHDR", 13, [] {
        put32(screen_width);
        put32(screen_height);
        put(4);  // bits a pixel
        put(3);  // palette colour
        put(0), put(0), put(0);
    });
    chunk("PLTE", 48, [] {
        for (const PaletteEntry& c : screen_palette) put(c.r), put(c.g), put(c.b);
    });
    chunk("IDAT", uint32_t(idat_bytes), [&] {
        put(0x78), put(0x01);   // deflate, 32 KiB window, no dictionary
        uint32_t a = 1, b = 0;  // the Adler-32 of the raw data
        size_t left = raw_bytes;
        size_t at = 0;  // position in the raw data
        while (left > 0) {
            const size_t n = left < block_size ? left : block_size;
            put(left == n ? 1 : 0);  // the last block, stored
            put(uint8_t(n)), put(uint8_t(n >> 8)), put(uint8_t(~n)), put(uint8_t(~n >> 8));
            for (size_t i = 0; i < n; ++i, ++at) {
                const size_t y = at / row_bytes, x = at % row_bytes;
                const uint8_t byte =
                    x == 0 ? 0 : uint8_t((fb.pixels[y][2 * (x - 1)] & 15) << 4 | (fb.pixels[y][2 * x - 1] & 15));
                put(byte);
                a = (a + byte) % 65521;
                b = (b + a) % 65521;
            }
            left -= n;
        }
        put32(b << 16 | a);
    });
    chunk("IEND", 0, [] {});
    // stdio is not our arithmetic: its faults must not stop the program.
    const FpTrapsMasked masked;
    FILE* f = std::fopen(path, "wb");
    const bool written = f && std::fwrite(png_file.bytes, 1, png_file.len, f) == png_file.len;
    if ((f && std::fclose(f) != 0) || !written) {
        std::fprintf(stderr, "cannot write %s\n", path);
        return false;
    }
    return true;
}
