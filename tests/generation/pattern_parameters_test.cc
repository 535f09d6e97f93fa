#include "generation/pattern_parameters.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/random_doubles.h"

namespace zorella {
namespace {

using test_support::ScriptedRandom;

// One reseed, before the first draw, and exactly the seven draws.
void ExpectOneReseedThenSevenDraws(const ScriptedRandom& random) {
  EXPECT_EQ(random.reseeds_at, std::vector<std::size_t>{0}) << "reseeded once, before drawing";
  EXPECT_EQ(random.drawn, 7u);
}

TEST(NewPatternParametersTest, DrawsEveryFieldInOrderAfterOneReseed) {
  ScriptedRandom random({0.99, 0.5, 0.25, 0.999, 0.7, 0.34, 0.67});
  PatternParameters p;
  NewPatternParameters(p, 3, random);
  ExpectOneReseedThenSevenDraws(random);
  EXPECT_EQ(p, (PatternParameters{3, 2, 1, 58, 2, 1, 2}));
}

TEST(NewPatternParametersTest, SymmetryChoicesBoundsTheWaveIndex) {
  ScriptedRandom two({0, 0, 0, 0, 0.999999, 0, 0});
  PatternParameters p;
  NewPatternParameters(p, 2, two);
  EXPECT_EQ(p.WaveIndex, 1);
  ExpectOneReseedThenSevenDraws(two);
  ScriptedRandom low({0, 0, 0, 0, 0, 0, 0});
  NewPatternParameters(p, 2, low);
  EXPECT_EQ(p, PatternParameters{});
  ExpectOneReseedThenSevenDraws(low);
}

TEST(NewPatternParametersTest, ClockSeededStaysInRange) {
  ClockSeededRandom random;
  for (int run = 0; run < 500; ++run) {
    PatternParameters p;
    const std::uint8_t choices = SymmetryChoicesFor(run % 2 == 1);
    NewPatternParameters(p, choices, random);
    EXPECT_LE(p.RedExponent, 3);
    EXPECT_LE(p.GreenExponent, 3);
    EXPECT_LE(p.BlueExponent, 3);
    EXPECT_LE(p.AmplitudeBase, 58);
    EXPECT_LT(p.WaveIndex, choices);
    EXPECT_LE(p.CarpetIndexX, 2);
    EXPECT_LE(p.CarpetIndexY, 2);
  }
}

TEST(PatternCodeTest, RoundTrip) {
  const PatternParameters p{3, 1, 2, 58, 0, 1, 2};
  EXPECT_EQ(FormatPatternCode(p), "3,1,2,58,0,1,2");
  EXPECT_EQ(ParsePatternCode("3,1,2,58,0,1,2"), p);
  EXPECT_EQ(ParsePatternCode("0,0,0,0,0,0,0"), PatternParameters{});
  EXPECT_EQ(ParsePatternCode("3,3,3,58,2,2,2"), (PatternParameters{3, 3, 3, 58, 2, 2, 2}));
}

TEST(PatternCodeTest, RefusesAnythingElse) {
  for (const char* code : {"",
                           "3,1,2,58,0,1",
                           "3,1,2,58,0,1,2,",
                           "3,1,2,58,0,1,2,0",
                           "4,1,2,58,0,1,2",
                           "3,4,2,58,0,1,2",
                           "3,1,4,58,0,1,2",
                           "3,1,2,59,0,1,2",
                           "3,1,2,58,3,1,2",
                           "3,1,2,58,0,3,2",
                           "3,1,2,58,0,1,3",
                           " 3,1,2,58,0,1,2",
                           "3, 1,2,58,0,1,2",
                           "-0,1,2,58,0,1,2",
                           "+3,1,2,58,0,1,2",
                           "3,,2,58,0,1,2",
                           "3;1;2;58;0;1;2",
                           "3,1,2,58,0,1,2x",
                           "3,1,2,99999999999999999999,0,1,2",
                           "3,1,2,0x3A,0,1,2"}) {
    EXPECT_EQ(ParsePatternCode(code), std::nullopt) << code;
  }
}

}  // namespace
}  // namespace zorella
