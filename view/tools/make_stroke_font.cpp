// Tool: makes the viewer's stroke font, view/stroke_font_glyphs.cpp, from a Hershey font in
// James Hurt's .jhf format (Debian's hershey-fonts-data, /usr/share/hershey-fonts/rowmans.jhf).
// Usage: make_stroke_font FONT.jhf OUTPUT.cpp
//
// A .jhf line holds one glyph: its number (5 columns), its vertex count (3 columns), then
// the vertices as pairs of characters, each coordinate the character's code less 'R'. The
// first pair is the glyph's left and right edge; " R" lifts the pen. The lines are the
// printable ASCII characters from the space on, in order.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Glyph {
    int left = 0, right = 0;
    std::vector<std::pair<int, int>> vertices;  // (-50, 0) lifts the pen
};

bool parse_line(const std::string& line, Glyph& glyph)
{
    if (line.size() < 10) return false;
    int count = std::atoi(line.substr(5, 3).c_str());
    if (count < 1 || line.size() < size_t(8 + 2 * count)) return false;
    glyph.left = line[8] - 'R';
    glyph.right = line[9] - 'R';
    for (int i = 1; i < count; ++i) glyph.vertices.emplace_back(line[8 + 2 * i] - 'R', line[9 + 2 * i] - 'R');
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_stroke_font FONT.jhf OUTPUT.cpp\n");
        return 2;
    }
    FILE* in = std::fopen(argv[1], "r");
    if (!in) {
        std::perror(argv[1]);
        return 1;
    }
    std::vector<Glyph> glyphs;
    char buffer[1024];
    while (glyphs.size() < 95 && std::fgets(buffer, sizeof buffer, in)) {
        std::string line(buffer);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        Glyph glyph;
        if (!parse_line(line, glyph)) {
            std::fprintf(stderr, "%s: glyph %zu is not in .jhf form\n", argv[1], glyphs.size());
            return 1;
        }
        glyphs.push_back(glyph);
    }
    std::fclose(in);
    if (glyphs.size() != 95) {
        std::fprintf(stderr, "%s: %zu glyphs, not the 95 printable ASCII characters\n", argv[1], glyphs.size());
        return 1;
    }
    FILE* out = std::fopen(argv[2], "w");
    if (!out) {
        std::perror(argv[2]);
        return 1;
    }
    std::fprintf(out,
                 "// Made by view/tools/make_stroke_font.cpp from the Hershey font rowmans.jhf; do not edit.\n"
                 "// The Hershey Fonts were originally created by Dr. A. V. Hershey while working at the\n"
                 "// U. S. National Bureau of Standards. The format of the font data was originally\n"
                 "// created by James Hurt, Cognition, Inc.\n"
                 "#include \"view/stroke_font.h\"\n\n"
                 "const StrokeGlyph stroke_font_glyphs[stroke_font_glyph_count] = {\n");
    int first = 0;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        int count = int(glyphs[i].vertices.size());
        std::fprintf(out, "    {%d, %d, %d, %d}, // '%c'\n", glyphs[i].left, glyphs[i].right, first, count,
                     char(32 + i));
        first += count;
    }
    std::fprintf(out, "};\n\nconst StrokeVertex stroke_font_vertices[%d] = {\n", first);
    for (const Glyph& glyph : glyphs) {
        if (glyph.vertices.empty()) continue;
        std::fprintf(out, "   ");
        for (auto [x, y] : glyph.vertices) std::fprintf(out, " {%d, %d},", x, y);
        std::fprintf(out, "\n");
    }
    std::fprintf(out, "};\n");
    return std::fclose(out) == 0 ? 0 : 1;
}
