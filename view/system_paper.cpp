// libpaper's papers in millimetres, named as a person writes them: "A4", "Letter".
#include "view/system_paper.h"

#include <paper.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace {

// Looks papers up in libpaper and turns their sizes from points, 72 to the inch, into millimetres.
// Both public functions call find_paper between paperinit and paperdone, and it copies what it
// needs into the PlotPaper before the library is closed.
constexpr double mm_per_point = 25.4 / 72;

// libpaper's names are lower case: the ISO sizes in capitals, the others capitalised.
void set_name(const char* name, PlotPaper& paper)
{
    // A letter and then a digit marks an ISO size: "a4" becomes "A4", but "letter" becomes
    // "Letter".
    const bool iso = std::isalpha(uint8_t(name[0])) && std::isdigit(uint8_t(name[1]));
    std::snprintf(paper.name, sizeof paper.name, "%s", name);
    for (char* c = paper.name; *c; ++c)
        if (iso || c == paper.name) *c = char(std::toupper(uint8_t(*c)));
}

bool find_paper(const char* name, PlotPaper& paper)
{
    const struct paper* found = paperinfo(name);
    if (!found) return false;
    const double width = paperpswidth(found) * mm_per_point, height = paperpsheight(found) * mm_per_point;
    if (!(width > 0 && height > 0)) return false;
    set_name(papername(found), paper);
    // Sorted by length, whichever way the paper lies: 1224 by 792 points gives 279.4 and 431.8 mm.
    paper.short_mm = width < height ? width : height;
    paper.long_mm = width < height ? height : width;
    return true;
}

}  // namespace

bool paper_named(const std::string& name, PlotPaper& paper)
{
    paperinit();
    const bool found = !name.empty() && find_paper(name.c_str(), paper);
    paperdone();
    return found;
}

bool system_paper(PlotPaper& paper, std::string& name)
{
    paperinit();
    char* system = systempapername();
    // Set even when the lookup fails, so the caller can name the unknown paper.
    name = system ? system : "";
    const bool found = system && find_paper(system, paper);
    std::free(system);
    paperdone();
    if (!found) paper = a4_paper;
    return found;
}
