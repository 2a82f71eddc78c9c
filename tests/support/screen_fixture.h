// A fixture for drawing tests: graphics started on the in-memory screen, a fresh plot
// state, and the call log of what the test draws.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/screen/graph.h"
#include "platform/system/record.h"
#include "plot/plot_state.h"
#include "tests/support/child_process.h"

class ScreenFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        plot_state = PlotState{};
        int16_t driver = 0, mode = 0;
        graph_detect(driver, mode);
        graph_start(driver, mode, "");
        log_path_ = temp_path("drawing.log");
        ASSERT_TRUE(record_open(log_path_.c_str()));
    }

    // Everything drawn since the last call, one call a line.
    std::vector<std::string> drawn()
    {
        record_flush();
        const std::string text = read_file(log_path_);
        std::vector<std::string> lines;
        std::istringstream in(text.substr(consumed_));
        consumed_ = text.size();
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // The driver's window (-20, -20) with scale 0.5 on the default screen, aspect 1.
    static void default_window()
    {
        plot_state.aspect = 1.0_ext;
        plot_state.world.min = {-20.0_ext, -20.0_ext};
        set_world_from_scale(0.5_ext);
        set_default_screen_area();
        set_default_plot_area();
    }

private:
    std::string log_path_;
    size_t consumed_ = 0;
};

using Lines = std::vector<std::string>;
