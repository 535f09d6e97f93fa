#include "generation/number_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace zorella {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

struct Case {
  std::string text;
  double expected;
};

class ReadNumberTest : public ::testing::TestWithParam<Case> {};

TEST_P(ReadNumberTest, ReadsTheLeadingNumber) {
  const Case& c = GetParam();
  EXPECT_EQ(ReadNumber(c.text), c.expected) << "text: \"" << c.text << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReadNumberTest,
    ::testing::Values(
        // No number at all.
        Case{"", 0}, Case{"   ", 0}, Case{"abc", 0}, Case{".", 0}, Case{"-", 0}, Case{"+", 0},
        Case{"++1", 0}, Case{"-+1", 0}, Case{"e5", 0}, Case{"x12", 0},
        // Whole numbers, blanks before and inside.
        Case{"12", 12}, Case{"  12", 12}, Case{"\t7", 7}, Case{"1 2", 12}, Case{"1 0 0 0", 1000},
        Case{"00012", 12}, Case{"0", 0}, Case{"101", 101}, Case{"12abc", 12}, Case{"12 abc", 12},
        Case{"1,5", 1},
        // Signs.
        Case{"-3", -3}, Case{"+5", 5}, Case{"- 5", -5}, Case{" -0", 0},
        // Fractions.
        Case{"2.9", 2.9}, Case{"256.7", 256.7}, Case{".5", 0.5}, Case{"5.", 5},
        Case{"0.001", 0.001}, Case{"1.2.3", 1.2}, Case{"1 . 2 5", 1.25}, Case{"-0.5", -0.5},
        // Exponents; an 'E' without digits ends the number.
        Case{"1e2", 100}, Case{"1E+2", 100}, Case{"1.5e-1", 0.15}, Case{"2 e 1", 20}, Case{"1e", 1},
        Case{"1e+", 1}, Case{"1ex", 1}, Case{"3E-x", 3}, Case{"1e308", 1e308},
        // Hexadecimal and octal.
        Case{"&H1F", 31}, Case{"&h1f", 31}, Case{"&HFF", 255}, Case{"&O17", 15}, Case{"&o 1 7", 15},
        Case{" &H10", 16}, Case{"&H", 0}, Case{"&O8", 0}, Case{"&X12", 0}, Case{"&", 0},
        Case{"&H1G", 1},
        // Out of the range of a double.
        Case{"1e400", kInf}, Case{"-1e400", -kInf}, Case{"1e309", kInf},
        Case{"1e99999999999999999999999", kInf}, Case{"1e-400", 0}, Case{"0.000e99999", 0},
        Case{"1e-99999999999999999999999", 0}, Case{std::string(500, '9'), kInf},
        Case{"0." + std::string(500, '0') + "1e400", 1e-101},
        // Bytes after the number are never looked at.
        Case{std::string("1\0"
                         "2",
                         3),
             1},
        Case{"7\xff\xfe", 7}, Case{"\xd0\x9f", 0}));

TEST(ReadNumberTest, NeverNaN) {
  for (const char* text :
       {"&H"
        "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"
        "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"
        "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
        "0e999999", "-0e-999999"}) {
    EXPECT_FALSE(std::isnan(ReadNumber(text))) << text;
  }
}

}  // namespace
}  // namespace zorella
