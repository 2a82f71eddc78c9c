// Build tool: makes the 8 x 8 code page 437 screen font from a PSF1 console font with a
// Unicode table. Usage: make_font FONT.psf.gz OUTPUT.cpp
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>
#include <zlib.h>

namespace {

// Unicode of each code page 437 character; 0 for the blank character 0x00.
// clang-format off
const uint16_t cp437_unicode[256] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, // 0x00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, // 0x10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    // 0x20 to 0x7E are ASCII, filled in below; 0x7F is the house.
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, // 0x80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, // 0x90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, // 0xA0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, // 0xB0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, // 0xC0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, // 0xD0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, // 0xE0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, // 0xF0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
// clang-format on

// Second choices for characters whose usual code point a font may lack: the same shapes.
struct Alternate {
    int code;
    uint16_t unicode;
};
const Alternate alternates[] = {{0x10, 0x25B6}, {0x11, 0x25C0}};  // the black triangles

// Characters the screen text relies on: printable ASCII and the German letters.
bool required(int code)
{
    static const int german[] = {0x8E, 0x99, 0x9A, 0x84, 0x94, 0x81, 0xE1};
    if (code >= 0x20 && code <= 0x7E) return true;
    for (const int g : german)
        if (code == g) return true;
    return false;
}

struct PsfFont {
    int glyph_count;
    std::vector<uint8_t> glyphs;  // 8 bytes per glyph
    std::vector<int> glyph_of;    // glyph index per Unicode code point below 0x10000, or -1
};

bool read_psf(const char* path, PsfFont& font)
{
    gzFile in = gzopen(path, "rb");
    if (!in) return false;
    std::vector<uint8_t> data;
    uint8_t chunk[4096];
    int n;
    while ((n = gzread(in, chunk, sizeof chunk)) > 0) data.insert(data.end(), chunk, chunk + n);
    gzclose(in);
    // PSF1: magic 36 04, mode (bit 0: 512 glyphs, bit 1: Unicode table), bytes per glyph.
    if (data.size() < 4 || data[0] != 0x36 || data[1] != 0x04 || data[3] != 8 || !(data[2] & 2)) return false;
    font.glyph_count = (data[2] & 1) ? 512 : 256;
    const size_t table = 4 + size_t(font.glyph_count) * 8;
    if (data.size() < table) return false;
    font.glyphs.assign(data.begin() + 4, data.begin() + long(table));
    font.glyph_of.assign(0x10000, -1);
    // Per glyph: its code points (16-bit little-endian), 0xFFFE starting sequences that
    // are skipped, 0xFFFF ending the glyph's entry.
    size_t at = table;
    for (int glyph = 0; glyph < font.glyph_count; ++glyph) {
        bool in_sequence = false;
        for (;;) {
            if (at + 2 > data.size()) return false;
            const unsigned u = data[at] | data[at + 1] << 8;
            at += 2;
            if (u == 0xFFFF) break;
            if (u == 0xFFFE)
                in_sequence = true;
            else if (!in_sequence && font.glyph_of[u] < 0)
                font.glyph_of[u] = glyph;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_font FONT.psf.gz OUTPUT.cpp\n");
        return 2;
    }
    PsfFont font;
    if (!read_psf(argv[1], font)) {
        std::fprintf(stderr, "make_font: %s is no readable 8 x 8 PSF1 font with a Unicode table\n", argv[1]);
        return 1;
    }
    uint8_t out[256][8] = {};
    bool complete = true;
    // Characters the font has no glyph for are listed in the generated file.
    char missing[256 * 5] = "";
    for (int code = 1; code < 256; ++code) {
        const unsigned u = (code >= 0x20 && code <= 0x7E) ? unsigned(code) : cp437_unicode[code];
        int glyph = font.glyph_of[u];
        for (const Alternate& a : alternates)
            if (glyph < 0 && a.code == code) glyph = font.glyph_of[a.unicode];
        if (glyph < 0) {
            if (required(code)) {
                std::fprintf(stderr, "make_font: no glyph for character 0x%02X (U+%04X)\n", code, u);
                complete = false;
            }
            std::snprintf(missing + std::strlen(missing), 6, " 0x%02X", code);
            glyph = font.glyph_of['?'];
        }
        if (glyph < 0) continue;  // stays blank
        for (int row = 0; row < 8; ++row) out[code][row] = font.glyphs[size_t(glyph) * 8 + size_t(row)];
    }
    if (!complete) {
        std::fprintf(stderr, "make_font: error: the font lacks characters the screen text needs\n");
        return 1;
    }
    FILE* f = std::fopen(argv[2], "w");
    if (!f) {
        std::perror(argv[2]);
        return 1;
    }
    std::fprintf(f, "// Generated by make_font from %s; do not edit.\n", argv[1]);
    if (missing[0] != '\0') std::fprintf(f, "// The font has no glyph for%s: '?' stands for them.\n", missing);
    std::fprintf(f, "#include \"platform/screen/font.h\"\n\nconst uint8_t font8x8[256][8] = {\n");
    for (int code = 0; code < 256; ++code) {
        std::fprintf(f, "    {");
        for (int row = 0; row < 8; ++row) std::fprintf(f, "0x%02X%s", out[code][row], row < 7 ? ", " : "");
        std::fprintf(f, "}, // 0x%02X\n", code);
    }
    std::fprintf(f, "};\n");
    return std::fclose(f) == 0 ? 0 : 1;
}
