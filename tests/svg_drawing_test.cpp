// The pieces of the pictures: round ticks worked out by products of ten
// (no platform's log10 or pow, so the page draws the batch's bytes).
#include "output/svg_drawing.h"

#include <gtest/gtest.h>

#include <limits>
#include <tuple>

TEST(SvgDrawing, RoundTickSteps) {
  for (const auto& [span, count, step] : {std::tuple{1000.0, 4, 250.0}, {7831.56, 4, 2000.0}, {4000.0, 4, 1000.0},
                                          {3999.999, 4, 1000.0}, {4000.001, 4, 2000.0}, {0.8, 4, 0.2}, {0.9, 4, 0.25},
                                          {1e-12, 4, 2.5e-13}, {1e300, 4, 2.5e299}, {0.0, 4, 1.0}, {-5.0, 4, 1.0}})
    EXPECT_DOUBLE_EQ(roundTickStep(span, count), step) << span;
  EXPECT_EQ(roundTickStep(std::numeric_limits<double>::infinity(), 4), 1);
  EXPECT_EQ(roundTickStep(std::numeric_limits<double>::quiet_NaN(), 4), 1);
}

TEST(SvgDrawing, TickLabelsCarryTheStepsDecimals) {
  for (const auto& [value, step, label] :
       {std::tuple{750.0, 250.0, "750"}, {0.75, 0.25, "0.75"}, {-0.5, 0.25, "\xe2\x88\x92" "0.50"}, {0.4, 0.2, "0.4"},
        {3e-7, 1e-7, "0.000000"}, {1e-12, 0.5, "0.0"}, {2e15, 1e15, "2.000e+15"}})
    EXPECT_EQ(tickLabel(value, step), label) << value << " " << step;
}
