/*
 * Checks the text made for a node value: three decimals, right-aligned to 20 characters, with an
 * exponent form for numbers too long to write out. The table fixes single results, the length test
 * finds where the form changes, and the random test holds formatNodeValue to
 * formatNodeValueExactly, so that a quicker route may not change a digit.
 */
#include "output/node_value_format.h"

#include <gtest/gtest.h>

#include <cstring>

#include <random>

#include <cmath>
#include <limits>

namespace {

std::string blanks(size_t n) { return std::string(n, ' '); }

// Blanks and digits add up to 20: blanks(13) goes before the seven characters of 821.861. A longer
// value is not cut: 1e16 takes 21.
TEST(NodeValueFormat, Table) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double value;
    std::string text;
  } cases[] = {
      {821.8608695652175, blanks(13) + "821.861"},
      {-2806.0796195652174, blanks(11) + "-2806.080"},
      {0.0, blanks(15) + "0.000"},
      {-0.0, blanks(14) + "-0.000"},
      {-0.0004, blanks(14) + "-0.000"},
      {0.0004, blanks(15) + "0.000"},
      {24.6555, blanks(14) + "24.656"},  // 17 digits carry up to ...6555
      {1.0005, blanks(15) + "1.001"},    // dropped 4 followed by 9s counts as 9
      {9.9995, blanks(14) + "10.000"},
      {596.8534999999996, blanks(13) + "596.854"},
      {std::nextafter(0.0005, 0.0), blanks(15) + "0.001"},
      {0.0005, blanks(15) + "0.001"},
      {1.2344, blanks(15) + "1.234"},
      {1.2345, blanks(15) + "1.235"},  // exact half of D goes away from zero
      {-1.2345, blanks(14) + "-1.235"},
      {0.12349, blanks(15) + "0.123"},
      {0.1234999, blanks(15) + "0.124"},  // D = 0.1234999: the 4 counts as 9
      {0.1235001, blanks(15) + "0.124"},
      {999.9996, blanks(12) + "1000.000"},
      {1e16, "10000000000000000.000"},
      {-1e15, "-1000000000000000.000"},
      {1e15, "1000000000000000.000"},
      {123456789012345678.0, "123456789012345680.000"},
      {inf, blanks(16) + "+Inf"},
      {-inf, blanks(16) + "-Inf"},
      {std::numeric_limits<double>::quiet_NaN(), blanks(17) + "Nan"},
      {1e300, " 1.000000000000E+300"},
      {-1e300, "-1.000000000000E+300"},
      {std::numeric_limits<double>::max(), " 1.797693134862E+308"},
      {std::numeric_limits<double>::denorm_min(), blanks(15) + "0.000"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatNodeValue(c.value), c.text) << c.value;
}

TEST(NodeValueFormat, LongestPlainTextAndFirstExponentForm) {
  // The double nearest 10^250 lies below it; the next one up has 251 integer
  // digits: 255 characters when positive, 256 (past 255) when negative.
  const double above = std::nextafter(1e250, 1e300);
  // 251 integer digits, the point and three decimals make 255, the longest text still written out
  // in full.
  std::string positive = formatNodeValue(above);
  EXPECT_EQ(positive.size(), 255u);
  EXPECT_EQ(positive.substr(0, 2), "10");
  EXPECT_EQ(formatNodeValue(-above), "-1.000000000000E+250");
  // With 250 integer digits there is room for the sign: 1 + 250 + 4 is again 255.
  EXPECT_EQ(formatNodeValue(-1e250).size(), 255u);
  EXPECT_EQ(formatNodeValue(1e251), " 1.000000000000E+251");
}

// The seed is fixed, so a failing value comes back on the next run.
TEST(NodeValueFormat, FastPathEqualsTheExactExpansion) {
  std::mt19937_64 random(5);
  std::uniform_real_distribution<double> typical(-1e5, 1e5);
  for (int i = 0; i < 200000; ++i) {
    // Any 64 bits make a double, so NaN, infinities and subnormals turn up too. The comparison is
    // between texts, so a NaN does not fail it by being unequal to itself.
    uint64_t bits = random();
    double any;
    std::memcpy(&any, &bits, sizeof any);
    for (double v : {any, typical(random), std::round(typical(random) * 1000) / 1000 + 0.0005}) {
      ASSERT_EQ(formatNodeValue(v), formatNodeValueExactly(v)) << std::hexfloat << v;
    }
  }
}

}  // namespace
