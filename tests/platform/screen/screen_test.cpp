// The graphics operations on the framebuffer: lines, text, state, limits.
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include <zlib.h>

#include "platform/screen/font.h"
#include "platform/screen/graph.h"
#include "platform/screen/screen.h"

namespace {

using Pixel = std::pair<int, int>;
using PixelSet = std::set<Pixel>;

// Graphics started fresh: an empty screen, colour 15, position (0, 0).
class Screen : public ::testing::Test {
protected:
    // graph_detect fills in the driver and mode that graph_start then takes. If the assertion
    // fails, googletest skips the test body but still calls TearDown.
    void SetUp() override
    {
        int16_t driver = 0, mode = 0;
        graph_detect(driver, mode);
        graph_start(driver, mode, "");
        ASSERT_EQ(driver, graph_driver_vga);
    }
    // Also runs after the test that closes graphics itself, so a second graph_close in a row must
    // do no harm.
    void TearDown() override { graph_close(); }
};

// The set orders pixels by x first and then y, so its first and last elements are the leftmost and
// rightmost pixels.
PixelSet pixels_of_color(uint8_t color)
{
    PixelSet set;
    for (int y = 0; y < screen_height; ++y)
        for (int x = 0; x < screen_width; ++x)
            if (screen_framebuffer.pixels[y][x] == color) set.insert({x, y});
    return set;
}

// Counts every colour but 0. Compared beside pixels_of_color, it also catches stray pixels drawn
// in a wrong colour.
PixelSet lit_pixels()
{
    PixelSet set;
    for (int y = 0; y < screen_height; ++y)
        for (int x = 0; x < screen_width; ++x)
            if (screen_framebuffer.pixels[y][x] != 0) set.insert({x, y});
    return set;
}

// The reference line: along the major axis from the end with the smaller coordinate, the
// minor offset of step i is i * minor / major rounded to nearest, an exact half downward.
// 64-bit arithmetic, then cut to the screen.
PixelSet reference_line(int64_t x1, int64_t y1, int64_t x2, int64_t y2)
{
    // The widest case spans 65535 on both axes, so 2 * i * minor reaches about 8.6 thousand
    // million, too much for 32 bits.
    const int64_t dx = x2 - x1, dy = y2 - y1;
    const bool steep = (dy < 0 ? -dy : dy) > (dx < 0 ? -dx : dx);
    // Swapping the ends makes the major extent non-negative and both drawing directions alike. The
    // swapped call fails this test, so the recursion goes one level deep.
    if (steep ? y1 > y2 : x1 > x2) return reference_line(x2, y2, x1, y1);
    const int64_t major = steep ? y2 - y1 : x2 - x1;
    const int64_t minor_signed = steep ? x2 - x1 : y2 - y1;
    const int64_t minor = minor_signed < 0 ? -minor_signed : minor_signed;
    const int64_t sign = minor_signed < 0 ? -1 : 1;
    PixelSet set;
    for (int64_t i = 0; i <= major; ++i) {
        // Adding major - 1 instead of major sends an exact half down. For (0, 0) to (4, 2), step 1
        // gives (4 + 3) / 8 = 0 and step 2 gives (8 + 3) / 8 = 1. A single point has major 0 and
        // must not reach the division.
        const int64_t off = major == 0 ? 0 : (2 * i * minor + major - 1) / (2 * major);
        // The sign is applied after rounding, so a half stays nearer the starting end's minor
        // coordinate whether the line rises or falls.
        const int64_t x = steep ? x1 + sign * off : x1 + i;
        const int64_t y = steep ? y1 + i : y1 + sign * off;
        if (x >= 0 && x < screen_width && y >= 0 && y < screen_height) set.insert({int(x), int(y)});
    }
    return set;
}

struct LineCase {
    const char* name;
    int16_t x1, y1, x2, y2;
};

// Besides the plain slopes, the cases cover ends whose difference does not fit 16 bits, lines that
// light nothing, and lines cut by an edge. The one off the bottom is steep and keeps rows 470 to
// 479, ten pixels. Names must stay distinct once their punctuation becomes underscores.
const LineCase line_cases[] = {
    {"point", 10, 10, 10, 10},
    {"horizontal", 3, 7, 40, 7},
    {"vertical", 600, 5, 600, 470},
    {"shallow", 0, 0, 100, 33},
    {"shallow upward", 20, 400, 300, 350},
    {"steep", 5, 5, 17, 200},
    {"steep leftward", 200, 10, 150, 300},
    {"diagonal", 0, 479, 479, 0},
    {"exact halves", 0, 0, 4, 2},
    {"the end marker's diagonal", 629, 469, 609, 449},
    {"across the screen at int16 extremes", -30000, 5, 30000, 5},
    {"from corner to corner of the int16 plane", -32768, -32768, 32767, 32767},
    {"steep through the screen from far outside", -1000, -32768, 1000, 32767},
    {"entirely to the right", 700, 10, 30000, 400},
    {"entirely above", -50, -1, 700, -1},
    {"just inside the last column", 639, -20000, 639, 20000},
    {"off the bottom edge", 100, 470, 130, 520},
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

// Takes only the parameter interface, because TestWithParam would bring in a second Test base
// beside the one from Screen.
class LineTable : public Screen, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineTable, DrawsTheReferencePixelsInBothDirections)
{
    const LineCase c = GetParam();
    const PixelSet expected = reference_line(c.x1, c.y1, c.x2, c.y2);
    graph_set_color(3);
    graph_line(c.x1, c.y1, c.x2, c.y2);
    // The two checks together show that the right pixels are lit and that none has another colour.
    EXPECT_EQ(lit_pixels(), expected);
    EXPECT_EQ(pixels_of_color(3), expected);
    graph_clear();
    // The clear keeps colour 3, so it need not be set again. The pixels must not depend on which
    // end is given first, even at exact halves.
    graph_line(c.x2, c.y2, c.x1, c.y1);
    EXPECT_EQ(pixels_of_color(3), expected) << "reversed";
}

INSTANTIATE_TEST_SUITE_P(Lines, LineTable, ::testing::ValuesIn(line_cases), [](const auto& info) {
    std::string name;
    // googletest allows only letters, digits and underscores here, so "the end marker's diagonal"
    // becomes the_end_marker_s_diagonal. The cast is needed because isalnum is undefined for
    // negative char values.
    for (const char* p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

TEST_F(Screen, HandCountedLines)
{
    // The expected pixels are written out by hand, so this also guards against a mistake shared by
    // graph_line and reference_line. Steps 1 and 3 are exact halves and stay on the lower row
    // number.
    graph_line(0, 0, 4, 2);
    EXPECT_EQ(lit_pixels(), (PixelSet{{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}));
    graph_clear();
    graph_line(-30000, 5, 30000, 5);
    const PixelSet row = lit_pixels();
    EXPECT_EQ(row.size(), 640u);
    EXPECT_EQ(*row.begin(), Pixel(0, 5));
    EXPECT_EQ(*row.rbegin(), Pixel(639, 5));
}

TEST_F(Screen, StartsClearedInWhiteAtTheOrigin)
{
    // Leaves another colour and a drawn diagonal behind, so that the second start, made without a
    // close, has something to reset.
    graph_set_color(2);
    graph_line(0, 0, 639, 479);
    int16_t driver = graph_driver_vga, mode = graph_mode_vga_hi;
    graph_start(driver, mode, "");
    EXPECT_TRUE(lit_pixels().empty());
    graph_line_to(3, 0);
    EXPECT_EQ(pixels_of_color(15), (PixelSet{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
}

TEST_F(Screen, LineToMovesThePositionLineAndTextDoNot)
{
    graph_move_to(10, 10);
    graph_line(100, 100, 200, 100);
    graph_text_at(300, 300, "AB");
    std::memset(&screen_framebuffer, 0, sizeof screen_framebuffer);  // a clear would move
    graph_line_to(12, 10);                                           // from (10, 10)
    graph_line_to(12, 12);                                           // from (12, 10)
    // Five pixels, because the corner (12, 10) belongs to both lines. Had the line or the text
    // moved the position, the first stroke would start elsewhere.
    EXPECT_EQ(lit_pixels(), (PixelSet{{10, 10}, {11, 10}, {12, 10}, {12, 11}, {12, 12}}));
}

TEST_F(Screen, ClearBlanksTheScreenAndReturnsToTheOrigin)
{
    graph_set_color(7);
    // Moves away from the origin, so the line after the clear shows that the position went back
    // while the colour stayed.
    graph_move_to(300, 300);
    graph_line(0, 0, 639, 479);
    graph_clear();
    EXPECT_TRUE(lit_pixels().empty());
    graph_line_to(0, 2);  // from (0, 0) in the colour set before the clear
    EXPECT_EQ(pixels_of_color(7), (PixelSet{{0, 0}, {0, 1}, {0, 2}}));
}

TEST_F(Screen, LimitsAspectAndColours)
{
    EXPECT_EQ(graph_max_x(), 639);
    EXPECT_EQ(graph_max_y(), 479);
    EXPECT_EQ(graph_max_color(), 15);
    uint16_t xasp = 0, yasp = 0;
    graph_aspect_ratio(xasp, yasp);
    EXPECT_EQ(xasp, 10000);
    EXPECT_EQ(yasp, 10000);
    graph_close();
    EXPECT_EQ(graph_max_x(), 639) << "without graphics";
    EXPECT_EQ(graph_max_y(), 479) << "without graphics";
    // Zeroed again so that the values of the first call cannot satisfy the checks below.
    xasp = yasp = 0;
    graph_aspect_ratio(xasp, yasp);
    EXPECT_EQ(xasp, 10000);
    EXPECT_EQ(yasp, 10000);
}

TEST(Palette, IsTheStandardSixteenColours)
{
    const uint32_t rgb[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                              0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    for (int i = 0; i < 16; ++i) {
        // The three components are packed as 0xRRGGBB for one comparison: red 0xAA, green 0x55 and
        // blue 0 give 0xAA5500, colour 6.
        const PaletteEntry e = screen_palette[i];
        EXPECT_EQ(uint32_t(e.r << 16 | e.g << 8 | e.b), rgb[i]) << "colour " << i;
    }
}

// The console font, read here on its own from the Debian file.
struct PsfGlyphs {
    // Eight bytes per glyph, one for each row from the top, so glyph g starts at g * 8.
    std::vector<uint8_t> bytes;
    // The glyph number for each 16-bit Unicode value, or -1 where the font has none.
    std::array<int, 0x10000> glyph_of;
};

// Read once, at the first call, and then shared. If the file cannot be opened, every entry stays
// -1, so each lookup reports a failure instead of reading from the empty bytes.
const PsfGlyphs& psf_font()
{
    static const PsfGlyphs font = [] {
        PsfGlyphs f{};
        f.glyph_of.fill(-1);
        gzFile in = gzopen("/usr/share/consolefonts/Uni2-VGA8.psf.gz", "rb");
        if (!in) return f;
        std::vector<uint8_t> all(1 << 16);
        all.resize(size_t(gzread(in, all.data(), unsigned(all.size()))));
        gzclose(in);
        // In this PSF format bit 0 of the third header byte chooses between 512 and 256 glyphs.
        // The header takes 4 bytes and the bitmaps follow, so with 512 glyphs the Unicode table
        // starts at 4 + 4096 = 4100.
        const int count = (all[2] & 1) ? 512 : 256;
        f.bytes.assign(all.begin() + 4, all.begin() + 4 + count * 8);
        size_t at = 4 + size_t(count) * 8;
        // The table holds a list of little-endian 16-bit values for each glyph in turn, closed by
        // 0xFFFF. The checks on at stop the walk where the data ends.
        for (int g = 0; g < count && at + 1 < all.size(); ++g) {
            bool sequence = false;
            for (unsigned u; at + 1 < all.size() && (u = all[at] | all[at + 1] << 8u) != 0xFFFF; at += 2) {
                // 0xFFFE opens combinations of several characters, which run to the end of the
                // glyph's list. They are skipped because their parts do not stand for the glyph
                // alone.
                sequence = sequence || u == 0xFFFE;
                // The first glyph that claims a value keeps it.
                if (!sequence && f.glyph_of[u] < 0) f.glyph_of[u] = g;
            }
            // Steps over the closing 0xFFFF, so the next glyph starts at its own list.
            at += 2;
        }
        return f;
    }();
    return font;
}

// A missing glyph records a failure and comes back blank, so the caller can go on with its other
// characters.
std::array<uint8_t, 8> psf_glyph(unsigned unicode)
{
    std::array<uint8_t, 8> rows{};
    const int g = psf_font().glyph_of[unicode];
    EXPECT_GE(g, 0) << "U+" << std::hex << unicode;
    if (g >= 0)
        for (int r = 0; r < 8; ++r) rows[size_t(r)] = psf_font().bytes[size_t(g * 8 + r)];
    return rows;
}

TEST(Font, CodePageCharactersAreTheConsoleFontGlyphs)
{
    // Each pair is a byte of the code page and the Unicode value by which the console font finds
    // the same character, such as 0x8E and U+00C4.
    const std::pair<int, unsigned> picks[] = {{0x8E, 0x00C4}, {0x99, 0x00D6}, {0x9A, 0x00DC}, {0x84, 0x00E4},
                                              {0x94, 0x00F6}, {0x81, 0x00FC}, {0xE1, 0x00DF}, {0x01, 0x263A},
                                              {0x7F, 0x2302}, {0xB3, 0x2502}, {0xC9, 0x2554}, {0xDB, 0x2588},
                                              {0xE3, 0x03C0}, {0xF8, 0x00B0}, {0xFD, 0x00B2}};
    for (const auto& [code, unicode] : picks) {
        const std::array<uint8_t, 8> expected = psf_glyph(unicode);
        EXPECT_EQ(0, std::memcmp(font8x8[code], expected.data(), 8)) << "character 0x" << std::hex << code;
    }
    // In this range the byte and the Unicode value are equal, so no table is needed.
    for (int c = 0x20; c <= 0x7E; ++c) {
        const std::array<uint8_t, 8> expected = psf_glyph(unsigned(c));
        EXPECT_EQ(0, std::memcmp(font8x8[c], expected.data(), 8)) << "ASCII " << char(c);
    }
    const uint8_t blank[8] = {};
    EXPECT_EQ(0, std::memcmp(font8x8[0], blank, 8));
    EXPECT_NE(0, std::memcmp(font8x8[0xE1], font8x8[uint8_t('?')], 8)) << "sharp s is no fallback";
}

TEST_F(Screen, TextDrawsGlyphPixelsOnlyAndAdvancesEightPixels)
{
    // A background of colour 4 under the text must show between the glyph pixels.
    graph_set_color(4);
    // Fifteen full rows, 95 to 109, surround the text's rows 100 to 107, so paint above or below
    // the glyphs would show too.
    for (int16_t y = 95; y < 110; ++y) graph_line(0, y, 639, y);
    graph_set_color(14);
    graph_text_at(100, 100, "A\xE1\x8E");
    const unsigned unicode[3] = {'A', 0x00DF, 0x00C4};
    PixelSet glyph_pixels;
    for (int i = 0; i < 3; ++i) {
        const std::array<uint8_t, 8> glyph = psf_glyph(unicode[i]);
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c) {
                // The highest bit is the leftmost pixel: column 0 tests 0x80 and column 7 tests
                // 0x01.
                const bool on = glyph[size_t(r)] & (0x80 >> c);
                if (on) glyph_pixels.insert({100 + 8 * i + c, 100 + r});
                EXPECT_EQ(screen_framebuffer.pixels[100 + r][100 + 8 * i + c], on ? 14 : 4)
                    << "glyph " << i << " row " << r << " column " << c;
            }
    }
    EXPECT_EQ(pixels_of_color(14), glyph_pixels);
    // The background was 640 * 15 = 9600 pixels. The two colours must still add up to that, so no
    // glyph pixel fell outside it and no background pixel took a third colour.
    EXPECT_EQ(pixels_of_color(4).size() + glyph_pixels.size(), 640u * 15);
}

TEST_F(Screen, TextIsClippedAtTheEdgesWithoutWrapping)
{
    // Shows only columns 4 to 7 and rows 3 to 7 of the glyph; the next call shows only columns 0
    // to 3 and rows 0 to 3.
    graph_text_at(-4, -3, "A");
    graph_text_at(636, 476, "A");
    // Four characters from here end at x = -32737, still far to the left, so nothing is expected
    // from this text.
    graph_text_at(-32768, 200, "AAAA");
    const std::array<uint8_t, 8> a = psf_glyph('A');
    PixelSet expected;
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            if (a[size_t(r)] & (0x80 >> c)) {
                if (r - 3 >= 0 && c - 4 >= 0) expected.insert({c - 4, r - 3});
                if (636 + c < 640 && 476 + r < 480) expected.insert({636 + c, 476 + r});
            }
    EXPECT_EQ(lit_pixels(), expected);
}

// The texts drawn are kept in drawing order with their positions and bytes; a clear or a
// new start forgets them, a text keeps its first 80 bytes, and the 17th is not kept.
TEST_F(Screen, TextsDrawnAreKeptInOrderUntilTheScreenIsCleared)
{
    const std::string long_text(100, 'x');
    graph_text_at(1, 0, "Schnitt");
    // The explicit length keeps the zero byte inside the text; a plain string literal would end
    // there.
    graph_text_at(-5, 300, std::string_view("\xE1\0z", 3));
    graph_text_at(8, 16, long_text);
    // Fatal, because the checks below read the first three entries.
    ASSERT_EQ(screen_texts.count, 3);
    const ScreenText& first = screen_texts.lines[0];
    EXPECT_EQ(first.x, 1);
    EXPECT_EQ(first.y, 0);
    EXPECT_EQ(std::string_view(first.text, first.length), "Schnitt");
    const ScreenText& second = screen_texts.lines[1];
    EXPECT_EQ(second.x, -5);
    EXPECT_EQ(second.y, 300);
    EXPECT_EQ(std::string_view(second.text, second.length), std::string_view("\xE1\0z", 3));
    EXPECT_EQ(std::string_view(screen_texts.lines[2].text, screen_texts.lines[2].length), long_text.substr(0, 80));
    // Seventeen more make twenty texts drawn, so the count must stop at its limit and not run past
    // the array.
    for (int i = 3; i < 20; ++i) graph_text_at(0, int16_t(i * 8), "n");
    EXPECT_EQ(screen_texts.count, screen_text_count);
    graph_clear();
    EXPECT_EQ(screen_texts.count, 0);
    // Gives the following start a text to forget; after the clear the count was already 0.
    graph_text_at(0, 0, "again");
    int16_t driver = 0, mode = 0;
    graph_detect(driver, mode);
    graph_start(driver, mode, "");
    EXPECT_EQ(screen_texts.count, 0);
}

}  // namespace
