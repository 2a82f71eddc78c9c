#include <gtest/gtest.h>

#include "app/driver.h"
#include "app/report.h"
#include "tests/support/screen_fixture.h"

namespace {

class Report : public ScreenFixture {
protected:
    // The sixth line of the report for a crossing, as shown on the screen.
    std::string sixth_line(Vec2 point, bool found)
    {
        default_window();
        plot_state.scale_cm = 0.5_ext;
        crossing_found = found;
        compose_report(point, {{-5, -2.8_ext}, {0, 0.7071067812_ext}}, {{6.18_ext, 8.81_ext}, {0.99_ext, -0.11_ext}});
        const Lines lines = drawn();
        return lines.size() == 7 ? lines[6] : std::to_string(lines.size()) + " lines drawn";
    }
};

TEST_F(Report, SixthLine)
{
    const struct {
        Vec2 point;
        bool found;
        const char* line;
    } cases[] = {
        {{-5, 10.0632519423_ext}, true, "text_at 1 50 \"Schnittpunkt: (-5.00/10.06)\""},
        // Collinear: the message, whatever the crossing holds.
        {{123, 456}, false, "text_at 1 50 \"kein Schnittpunkt: Richtungsvektor kollinear\""},
        // A wider number pushes the rest of the line to the right.
        {{-11.2500171761_ext, 0}, true, "text_at 1 50 \"Schnittpunkt: (-11.25/ 0.00)\""},
        // Ten characters at most: 12345678.90 loses its last digit.
        {{12345678.9_ext, -0.004_ext}, true, "text_at 1 50 \"Schnittpunkt: (12345678.9/-0.00)\""},
        {{-0.005_ext, -0.0_ext}, true, "text_at 1 50 \"Schnittpunkt: (-0.01/-0.00)\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sixth_line(c.point, c.found), c.line);
    }
}

}  // namespace
