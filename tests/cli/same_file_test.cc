// The start button's run, WritePicture and zorella-gen write the same file,
// byte for byte, for the same settings and pattern, in either form of the
// image data; and zorella-gen writes the same file whatever number of
// threads it is given.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "cli/gen_test_support.h"
#include "generation/generation_run.h"
#include "generation/pattern_parameters.h"
#include "generation/picture_writer.h"
#include "support/quiet_view.h"
#include "support/random_doubles.h"
#include "support/temp_folder.h"

namespace zorella {
namespace {

using test_support::ReadBytes;

using test_support::QuietView;
using test_support::SeededRandom;

struct Settings {
  std::string count_text;  // as typed into Text1
  std::string size_text;   // as typed into Text2
  bool carpet = false;
  int brightness = 0;
  int contrast = 100;
};

struct Case {
  std::string name;
  std::uint64_t seed = 0;  // of the window's random source
  // With repeat on, a first press draws the pattern with `first` and the
  // press compared repeats it (Check4 ticked) with `settings`.
  bool repeat = false;
  Settings first;
  Settings settings;
};

// Random count and size bounded so that the picture holds at most this many
// pixels: the table runs in seconds on a small machine and still reaches
// every count from 1 to 100 and every size from 10 to 1000. The largest
// picture, 100 x 1000 x 1000, is one of the corners.
constexpr std::int64_t kPixelBudget = 10'000'000;

int Pick(std::mt19937_64& engine, int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(engine);
}

// Brightness and contrast: each slider's extremes often, any value between
// them otherwise.
int SliderValue(std::mt19937_64& engine, int low, int high) {
  switch (Pick(engine, 0, 3)) {
    case 0:
      return low;
    case 1:
      return high;
    default:
      return Pick(engine, low, high);
  }
}

// A whole number as a field holds it, now and then with a fraction that the
// run rounds down ("37.9" makes 37).
std::string FieldText(std::mt19937_64& engine, int value) {
  std::string text = std::to_string(value);
  if (Pick(engine, 0, 4) == 0) text += "." + std::to_string(Pick(engine, 1, 9));
  return text;
}

std::string Describe(int count, int size, const Settings& s) {
  return std::to_string(count) + "x" + std::to_string(size) + (s.carpet ? "_carpet" : "_plain") +
         "_b" +
         (s.brightness < 0 ? "m" + std::to_string(-s.brightness) : std::to_string(s.brightness)) +
         "_k" + std::to_string(s.contrast);
}

std::vector<Case> Cases() {
  std::mt19937_64 engine(20261224);
  // The corners first, then random settings.
  const std::vector<std::pair<int, int>> corners = {{1, 10},     {1, 1000}, {100, 10},
                                                    {100, 1000}, {2, 1000}, {64, 100}};
  std::vector<Case> cases;
  for (int k = 0; k < 36; ++k) {
    int count;
    int size;
    if (k < static_cast<int>(corners.size())) {
      std::tie(count, size) = corners[static_cast<std::size_t>(k)];
    } else if (k % 2 == 0) {
      size = Pick(engine, 10, 1000);
      count = Pick(engine, 1,
                   static_cast<int>(
                       std::min<std::int64_t>(100, kPixelBudget / (std::int64_t{size} * size))));
    } else {
      count = Pick(engine, 1, 100);
      int largest = 10;
      while (largest < 1000 &&
             std::int64_t{count} * (largest + 1) * (largest + 1) <= kPixelBudget) {
        ++largest;
      }
      size = Pick(engine, 10, largest);
    }
    Case c;
    c.seed = engine();
    c.settings = {FieldText(engine, count), FieldText(engine, size), Pick(engine, 0, 1) == 1,
                  SliderValue(engine, -100, 100), SliderValue(engine, 9, 200)};
    c.repeat = k % 3 == 2;
    if (c.repeat) {
      c.first = {std::to_string(Pick(engine, 1, 3)), std::to_string(Pick(engine, 10, 40)),
                 Pick(engine, 0, 1) == 1, 0, 100};
    }
    c.name = "Case" + std::to_string(k) + "_" + Describe(count, size, c.settings) +
             (c.repeat ? "_repeat" : "");
    cases.push_back(c);
  }
  return cases;
}

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

void Apply(const Settings& settings, QuietView& view) {
  view.count_text = settings.count_text;
  view.size_text = settings.size_text;
  view.carpet = settings.carpet;
  view.brightness = settings.brightness;
  view.contrast = settings.contrast;
}

class SameFileTest : public ::testing::TestWithParam<std::tuple<Case, PictureForm>> {};

TEST_P(SameFileTest, WindowRunAndToolWriteTheSameBytes) {
  const Case& c = std::get<0>(GetParam());
  const PictureForm form = std::get<1>(GetParam());
  test_support::TempFolder folder("same-file-");
  QuietView view;
  SeededRandom random(c.seed);
  GenerationRun run(view, random);
  run.set_picture_form(form);
  run.set_alive(true);

  if (c.repeat) {
    Apply(c.first, view);
    view.target_path = folder.file("first.GIF");
    run.Command1_Click();
    ASSERT_EQ(view.completions, 1) << "the first press made no picture";
    view.repeat = true;
  }
  // The pattern of the press: drawn by it, or kept from the first press.
  const PatternParameters before = run.pattern_parameters();
  view.yields = 0;
  Apply(c.settings, view);
  view.target_path = folder.file("window.GIF");
  run.Command1_Click();
  ASSERT_TRUE(view.messages.empty()) << view.messages[0].text;
  ASSERT_EQ(view.completions, c.repeat ? 2 : 1);
  if (c.repeat) {
    PatternParameters kept = before;
    if (run.settings().picture_count > 1) kept.WaveIndex = 0;
    EXPECT_EQ(run.pattern_parameters(), kept) << "repeat kept the pattern";
  }
  EXPECT_EQ(view.yields, std::int64_t{run.settings().picture_count} * run.settings().picture_size)
      << "one yield per encoded row";
  const std::vector<std::uint8_t> window = ReadBytes(folder.file("window.GIF"));
  ASSERT_FALSE(window.empty());
  ASSERT_EQ(window.back(), 0x3B);

  // WritePicture, given what the run drew the picture with.
  PatternParameters drawn = run.pattern_parameters();
  MemorySink written;
  ASSERT_TRUE(WritePicture(run.settings(), drawn,
                           {.carpet = view.carpet,
                            .brightness = view.brightness,
                            .contrast = view.contrast,
                            .form = form},
                           written));
  EXPECT_TRUE(written.bytes() == window) << "WritePicture wrote other bytes";

  // The code the tool is given is the pattern the window drew the picture
  // with (an animation's wave index is 0 by then, which it also is for the
  // tool).
  // The tool reads its numbers strictly: it is given the count and the size
  // as the window read them from its fields ("37.9" is 37).
  const std::string code = FormatPatternCode(run.pattern_parameters());
  const Settings& s = c.settings;
  std::vector<std::string> arguments = {
      "--count",      std::to_string(run.settings().picture_count),
      "--size",       std::to_string(run.settings().picture_size),
      "--brightness", std::to_string(s.brightness),
      "--contrast",   std::to_string(s.contrast),
      "--pattern",    code,
      "--quiet"};
  if (s.carpet) arguments.push_back("--carpet");
  if (form == PictureForm::kCompact) arguments.push_back("--compact");
  for (const std::string jobs : {"1", "2", ""}) {
    SCOPED_TRACE(jobs.empty() ? "default jobs" : "--jobs " + jobs);
    const std::string target = folder.file("gen" + jobs + ".GIF");
    std::vector<std::string> with = arguments;
    with.insert(with.end(), {"--output", target});
    if (!jobs.empty()) with.insert(with.end(), {"--jobs", jobs});
    const test_support::Outcome outcome = test_support::RunIn(with, folder.path());
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(test_support::Lines(outcome.out), (std::vector<std::string>{target, code}));
    const std::vector<std::uint8_t> tool = ReadBytes(target);
    ASSERT_EQ(tool.size(), window.size());
    EXPECT_TRUE(tool == window) << "the files differ";
  }
}

INSTANTIATE_TEST_SUITE_P(Table, SameFileTest,
                         ::testing::Combine(::testing::ValuesIn(Cases()),
                                            ::testing::Values(PictureForm::kDefault,
                                                              PictureForm::kCompact)),
                         [](const ::testing::TestParamInfo<std::tuple<Case, PictureForm>>& info) {
                           return std::get<0>(info.param).name +
                                  (std::get<1>(info.param) == PictureForm::kCompact ? "_compact"
                                                                                    : "");
                         });

}  // namespace
}  // namespace zorella
