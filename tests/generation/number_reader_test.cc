#include "generation/number_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "support/case_names.h"

namespace zorella {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

struct Case {
  const char* label;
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
        Case{"empty", "", 0}, Case{"blanks only", "   ", 0}, Case{"letters", "abc", 0},
        Case{"lone point", ".", 0}, Case{"lone minus", "-", 0}, Case{"lone plus", "+", 0},
        Case{"two signs", "++1", 0}, Case{"minus then plus", "-+1", 0},
        Case{"exponent without mantissa", "e5", 0}, Case{"letter first", "x12", 0},
        // Whole numbers, blanks before and inside.
        Case{"whole", "12", 12}, Case{"leading blanks", "  12", 12}, Case{"leading tab", "\t7", 7},
        Case{"blank between digits", "1 2", 12}, Case{"blank between every digit", "1 0 0 0", 1000},
        Case{"leading zeros", "00012", 12}, Case{"zero", "0", 0},
        Case{"hundred and one", "101", 101}, Case{"letters after", "12abc", 12},
        Case{"blank and letters after", "12 abc", 12}, Case{"comma ends the number", "1,5", 1},
        // Signs.
        Case{"minus", "-3", -3}, Case{"plus", "+5", 5}, Case{"blank after the minus", "- 5", -5},
        Case{"minus zero", " -0", 0},
        // Fractions.
        Case{"fraction", "2.9", 2.9}, Case{"fraction above 256", "256.7", 256.7},
        Case{"point first", ".5", 0.5}, Case{"point last", "5.", 5},
        Case{"small fraction", "0.001", 0.001}, Case{"second point ends the number", "1.2.3", 1.2},
        Case{"blanks around the point", "1 . 2 5", 1.25}, Case{"negative fraction", "-0.5", -0.5},
        // Exponents; an 'E' without digits ends the number.
        Case{"exponent", "1e2", 100}, Case{"capital exponent with plus", "1E+2", 100},
        Case{"negative exponent", "1.5e-1", 0.15}, Case{"blanks around the exponent", "2 e 1", 20},
        Case{"exponent without digits", "1e", 1}, Case{"exponent sign without digits", "1e+", 1},
        Case{"exponent then letter", "1ex", 1}, Case{"exponent minus then letter", "3E-x", 3},
        Case{"largest power of ten", "1e308", 1e308},
        // Hexadecimal and octal.
        Case{"hex", "&H1F", 31}, Case{"hex in lower case", "&h1f", 31}, Case{"hex FF", "&HFF", 255},
        Case{"octal", "&O17", 15}, Case{"octal with blanks", "&o 1 7", 15},
        Case{"hex after a blank", " &H10", 16}, Case{"hex without digits", "&H", 0},
        Case{"octal without digits", "&O8", 0}, Case{"unknown base", "&X12", 0},
        Case{"lone ampersand", "&", 0}, Case{"hex then letter", "&H1G", 1},
        // Out of the range of a double.
        Case{"overflow", "1e400", kInf}, Case{"negative overflow", "-1e400", -kInf},
        Case{"just past the largest", "1e309", kInf},
        Case{"huge exponent", "1e99999999999999999999999", kInf}, Case{"underflow", "1e-400", 0},
        Case{"zero with a huge exponent", "0.000e99999", 0},
        Case{"huge negative exponent", "1e-99999999999999999999999", 0},
        Case{"500 nines", std::string(500, '9'), kInf},
        Case{"500 zeros after the point", "0." + std::string(500, '0') + "1e400", 1e-101},
        // Bytes after the number are never looked at.
        Case{"NUL after the number",
             std::string("1\0"
                         "2",
                         3),
             1},
        Case{"bytes of no character after", "7\xff\xfe", 7},
        Case{"Cyrillic letter", "\xd0\x9f", 0}),
    test_support::LabelName<Case>);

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
