#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <span>
#include <tuple>

#include "generation/palette.h"
#include "generation/picture_writer.h"
#include "gif/comment.h"
#include "gif/stream_writer.h"
#include "support/case_names.h"
#include "support/gif_compact.h"
#include "support/gif_stream.h"
#include "support/reference_synthesis.h"

namespace zorella {
namespace {

using test_support::Bytes;

struct PictureRun {
  const char* label;
  int count;
  int size;  // the width, and the height unless `height` is given
  bool carpet;
  PatternParameters parameters;
  int brightness = 0;
  int contrast = 100;
  int height = 0;  // the rows of a picture that is not square

  PictureGeometry geometry() const { return {size, height > 0 ? height : size}; }
};

std::ostream& operator<<(std::ostream& out, const PictureRun& run) {
  return out << run.count << " x " << run.geometry().width << "x" << run.geometry().height
             << (run.carpet ? " carpet " : " plain ") << FormatPatternCode(run.parameters);
}

class PictureTest : public ::testing::TestWithParam<std::tuple<PictureRun, PictureForm>> {};

// Writes a whole picture to memory, in either form of the image data, and
// reads it back three ways: block by block, with our own code-stream
// decoder, and with giflib. A compact picture is the default one but for
// the image data, and no larger.
TEST_P(PictureTest, DecodesToThePixelFields) {
  const PictureRun& run = std::get<0>(GetParam());
  const PictureForm form = std::get<1>(GetParam());
  const bool compact = form == PictureForm::kCompact;
  const PictureGeometry geometry = run.geometry();
  const RunSettings settings = MakeRunSettings(run.count, geometry);
  PatternParameters parameters = run.parameters;
  MemorySink sink;
  ASSERT_TRUE(WritePicture(settings, parameters,
                           PictureOptions{run.carpet, run.brightness, run.contrast, form}, sink));
  const Bytes& stream = sink.bytes();
  if (run.count > 1) {
    EXPECT_EQ(parameters.WaveIndex, 0);
  }

  // The frames the picture must hold.
  std::vector<Bytes> expected;
  PatternParameters reference = run.parameters;
  if (run.count > 1) reference.WaveIndex = 0;  // an animation keeps only the amplitude moving
  for (int frame = 1; frame <= run.count; ++frame) {
    expected.push_back(test_support::ReferenceFrame(reference, geometry.width, geometry.height,
                                                    run.count, frame, run.carpet));
  }
  const ColourTable colours = ComputeColourTable(run.parameters, run.brightness, run.contrast);

  // Block by block.
  const test_support::StreamLayout layout = test_support::WalkStream(stream);
  ASSERT_TRUE(layout.ok) << layout.error;
  EXPECT_EQ(layout.comment, CommentText());
  ASSERT_EQ(layout.frames.size(), static_cast<std::size_t>(run.count));
  std::size_t length = 416 + 4 + CommentText().size() + 1;
  for (int f = 0; f < run.count; ++f) {
    const test_support::FrameBlocks& frame = layout.frames[f];
    MemorySink frame_head;
    WriteFrameHead(geometry.width, geometry.height, settings.frame_delay, frame_head,
                   compact ? FirstSubBlock::kInData : FirstSubBlock::kInHead);
    if (compact) {
      // The head up to the minimum code size, then sub-blocks of their own
      // sizes.
      EXPECT_TRUE(
          std::equal(frame_head.bytes().begin(), frame_head.bytes().end(), frame.head.begin()))
          << "frame " << f + 1;
      EXPECT_EQ(frame.head_offset, length - 1) << "frame " << f + 1;
      const std::span<const std::uint8_t> data(stream.data() + frame.head_offset + 19,
                                               frame.length - 19);
      const test_support::CompactDecoded decoded = test_support::DecodeCompactData(data);
      ASSERT_TRUE(decoded.ok) << "frame " << f + 1 << ": " << decoded.error;
      ASSERT_EQ(decoded.pixels, expected[f]) << "frame " << f + 1;
      length += frame.length;
      continue;
    }
    EXPECT_EQ(frame.head, frame_head.bytes()) << "frame " << f + 1;
    for (int size : frame.sizes) ASSERT_EQ(size, 254) << "frame " << f + 1;
    EXPECT_EQ(frame.data.front(), 0x80);
    const test_support::DecodedFrame decoded = test_support::DecodeCodeStream(frame.data);
    ASSERT_TRUE(decoded.ok) << "frame " << f + 1 << ": " << decoded.error;
    ASSERT_EQ(decoded.pixels, expected[f]) << "frame " << f + 1;
    const std::size_t n = decoded.code_bytes;
    EXPECT_EQ(frame.length, 20 + 255 * (n / 254 + 1)) << "frame " << f + 1;
    length += 20 + 255 * (n / 254 + 1);
  }
  EXPECT_EQ(stream.size(), length);

  // giflib.
  const test_support::GifPicture picture = test_support::DecodeGif(stream);
  ASSERT_TRUE(picture.ok) << "giflib error " << picture.error;
  EXPECT_EQ(picture.width, geometry.width);
  EXPECT_EQ(picture.height, geometry.height);
  EXPECT_EQ(picture.colours, Bytes(colours.rgb.begin(), colours.rgb.end()));
  ASSERT_EQ(picture.frames.size(), static_cast<std::size_t>(run.count));
  for (int f = 0; f < run.count; ++f) {
    ASSERT_EQ(picture.frames[f], expected[f]) << "giflib, frame " << f + 1;
  }
  EXPECT_EQ(picture.delays, std::vector<int>(run.count, settings.frame_delay));
  EXPECT_EQ(picture.disposals, std::vector<int>(run.count, DISPOSE_BACKGROUND));
  EXPECT_EQ(picture.comments, std::vector<std::string>{CommentText()});
  const std::string id = "NETSCAPE2.0";
  EXPECT_EQ(picture.application_blocks,
            (std::vector<Bytes>{Bytes(id.begin(), id.end()), Bytes{0x01, 0x00, 0x00}}));
  EXPECT_EQ(picture.loop_count, 0) << "loops for ever";

  if (compact) {
    // Everything but the image data is the default file's, byte for byte.
    PatternParameters again = run.parameters;
    MemorySink normal;
    ASSERT_TRUE(WritePicture(settings, again,
                             PictureOptions{run.carpet, run.brightness, run.contrast}, normal));
    const test_support::StreamLayout normal_layout = test_support::WalkStream(normal.bytes());
    ASSERT_TRUE(normal_layout.ok) << normal_layout.error;
    EXPECT_EQ(layout.head, normal_layout.head);
    for (int f = 0; f < run.count; ++f) {
      EXPECT_TRUE(std::equal(normal_layout.frames[f].head.begin(),
                             normal_layout.frames[f].head.begin() + 19,
                             layout.frames[f].head.begin()))
          << "frame " << f + 1;
    }
    EXPECT_LE(stream.size(), normal.bytes().size());
  }
}

std::string RunName(const ::testing::TestParamInfo<std::tuple<PictureRun, PictureForm>>& info) {
  return test_support::CaseName(std::get<0>(info.param).label) +
         (std::get<1>(info.param) == PictureForm::kCompact ? "_compact" : "");
}

constexpr auto kForms = std::array{PictureForm::kDefault, PictureForm::kCompact};

INSTANTIATE_TEST_SUITE_P(
    Runs, PictureTest,
    ::testing::Combine(
        ::testing::Values(
            PictureRun{"still 10 plain", 1, 10, false, {0, 0, 0, 58, 0, 0, 0}},
            PictureRun{"still 10 carpet low contrast", 1, 10, true, {3, 1, 2, 20, 2, 1, 2}, 50, 9},
            PictureRun{"still 127 carpet", 1, 127, true, {1, 1, 1, 33, 1, 2, 0}},
            PictureRun{"still 128 darkest", 1, 128, false, {2, 0, 3, 0, 1, 0, 0}, -100, 100},
            PictureRun{"3 frames 128 carpet", 3, 128, true, {0, 3, 1, 12, 2, 0, 1}},
            PictureRun{"4 frames 256 plain", 4, 256, false, {1, 2, 3, 45, 1, 1, 1}},
            PictureRun{"2 frames 256 carpet", 2, 256, true, {3, 3, 3, 58, 0, 2, 2}},
            PictureRun{"100 frames 10 carpet", 100, 10, true, {0, 1, 2, 7, 1, 1, 2}},
            PictureRun{"66 frames 20 plain", 66, 20, false, {2, 2, 2, 3, 0, 0, 0}},
            PictureRun{"still 1000 plain", 1, 1000, false, {0, 2, 1, 50, 1, 0, 0}},
            PictureRun{"2 frames 1000 carpet", 2, 1000, true, {1, 0, 2, 17, 0, 2, 1}},
            PictureRun{"70 frames 400 plain", 70, 400, false, {1, 2, 3, 30, 1, 0, 0}},
            // Small enough compact frames do better never clearing the table.
            PictureRun{"12 frames 200 plain", 12, 200, false, {1, 2, 3, 30, 1, 0, 0}},
            PictureRun{"10 frames 150 carpet", 10, 150, true, {2, 0, 1, 45, 0, 1, 2}}),
        ::testing::ValuesIn(kForms)),
    RunName);

// Wide and tall pictures (zorella-gen's --size WxH), the same three ways.
INSTANTIATE_TEST_SUITE_P(
    WideAndTall, PictureTest,
    ::testing::Combine(
        ::testing::Values(
            PictureRun{"wide 1000x10 still", 1, 1000, false, {1, 2, 3, 58, 2, 0, 0}, 0, 100, 10},
            PictureRun{"tall 10x1000 still", 1, 10, false, {1, 2, 3, 58, 2, 0, 0}, 0, 100, 1000},
            PictureRun{
                "wide 1000x10 carpet 4 frames", 4, 1000, true, {0, 1, 2, 30, 1, 2, 1}, 20, 150, 10},
            PictureRun{
                "tall 10x1000 carpet 4 frames", 4, 10, true, {0, 1, 2, 30, 1, 2, 1}, 20, 150, 1000},
            PictureRun{
                "screen 1920x1080 still", 1, 1920, false, {3, 0, 1, 33, 1, 1, 2}, 0, 100, 1080},
            PictureRun{"screen 1920x1080 carpet still",
                       1,
                       1920,
                       true,
                       {3, 0, 1, 33, 2, 1, 2},
                       0,
                       100,
                       1080},
            PictureRun{
                "screen 1920x1080 2 frames", 2, 1920, false, {2, 2, 2, 10, 2, 0, 1}, -30, 90, 1080},
            PictureRun{"screen 1920x1080 carpet 2 frames",
                       2,
                       1920,
                       true,
                       {2, 2, 2, 10, 2, 2, 0},
                       0,
                       100,
                       1080},
            PictureRun{"widest 8192x10 carpet", 1, 8192, true, {1, 3, 2, 58, 2, 1, 2}, 0, 100, 10},
            PictureRun{"square 300x300 carpet", 1, 300, true, {1, 3, 2, 58, 2, 1, 2}, 0, 100, 300}),
        ::testing::ValuesIn(kForms)),
    RunName);

// A square given by its geometry is the square of MakeRunSettings(count,
// side): the same settings and the same bytes, from the smallest side to
// the largest.
TEST(WritePictureTest, ASquareGeometryWritesTheSquaresBytes) {
  for (const int side : {10, 11, 128, 255, 256, 1000, 1001, 2048}) {
    for (const int count : {1, 3}) {
      SCOPED_TRACE(::testing::Message() << count << " x " << side);
      const RunSettings square = MakeRunSettings(count, side);
      const RunSettings geometry = MakeRunSettings(count, PictureGeometry{side, side});
      EXPECT_EQ(square, geometry);
      EXPECT_EQ(square.geometry, (PictureGeometry{side, side}));
      PatternParameters first{2, 1, 0, 44, 2, 1, 0};
      PatternParameters second = first;
      MemorySink a;
      MemorySink b;
      ASSERT_TRUE(WritePicture(square, first, {.carpet = count == 3}, a));
      ASSERT_TRUE(WritePicture(geometry, second, {.carpet = count == 3}, b));
      EXPECT_EQ(a.bytes(), b.bytes());
      EXPECT_EQ(a.bytes()[6] | a.bytes()[7] << 8, side);
      EXPECT_EQ(a.bytes()[8] | a.bytes()[9] << 8, side);
    }
  }
}

// The screen and every image descriptor carry the width first, then the
// height; a picture that is not square has no square side.
TEST(WritePictureTest, TheDescriptorsCarryWidthAndHeight) {
  const RunSettings settings = MakeRunSettings(3, PictureGeometry{1920, 1080});
  EXPECT_EQ(settings.picture_size, 0);
  EXPECT_EQ(settings.frame_delay, 50);
  PatternParameters parameters{1, 1, 1, 1, 1, 1, 1};
  MemorySink sink;
  ASSERT_TRUE(WritePicture(settings, parameters, {}, sink));
  const Bytes& stream = sink.bytes();
  EXPECT_EQ(Bytes(stream.begin() + 6, stream.begin() + 10), (Bytes{0x80, 0x07, 0x38, 0x04}));
  const test_support::StreamLayout layout = test_support::WalkStream(stream);
  ASSERT_TRUE(layout.ok) << layout.error;
  ASSERT_EQ(layout.frames.size(), 3u);
  for (const test_support::FrameBlocks& frame : layout.frames) {
    EXPECT_EQ(Bytes(frame.head.begin() + 13, frame.head.begin() + 17),
              (Bytes{0x80, 0x07, 0x38, 0x04}));
  }
}

// Every form goes through the same frame loop: progress after each row of
// each frame, and a stop there leaves an incomplete stream. A PNG is a still.
TEST(WritePictureTest, ProgressSeesEveryRowAndCanStop) {
  struct Case {
    const char* name;
    PictureForm form;
    int count;
    int stop_frame;  // the stop comes at row 5 of this frame
  };
  for (const Case& c :
       {Case{"default", PictureForm::kDefault, 3, 2}, Case{"compact", PictureForm::kCompact, 3, 2},
        Case{"png", PictureForm::kPng, 1, 1}}) {
    SCOPED_TRACE(c.name);
    const RunSettings settings = MakeRunSettings(c.count, 12);
    PatternParameters parameters{1, 1, 1, 1, 1, 1, 1};
    std::vector<std::pair<int, int>> seen;
    MemorySink complete;
    EXPECT_TRUE(
        WritePicture(settings, parameters, {.form = c.form}, complete, [&](int frame, int row) {
          seen.emplace_back(frame, row);
          return true;
        }));
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(c.count) * 12);
    EXPECT_EQ(seen.front(), (std::pair{1, 1}));
    EXPECT_EQ(seen.back(), (std::pair{c.count, 12}));
    if (c.form == PictureForm::kPng) {
      const Bytes& stream = complete.bytes();
      ASSERT_GE(stream.size(), 8u);
      EXPECT_EQ(Bytes(stream.begin(), stream.begin() + 8),
                (Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}));
    }

    MemorySink stopped;
    EXPECT_FALSE(
        WritePicture(settings, parameters, {.form = c.form}, stopped,
                     [&](int frame, int row) { return !(frame == c.stop_frame && row == 5); }));
    EXPECT_LT(stopped.bytes().size(), complete.bytes().size());
  }
}

// Only an animation sets the wave index: a still picture draws with the
// one it was given and leaves it.
TEST(WritePictureTest, AStillPictureKeepsItsWaveIndex) {
  for (const PictureForm form : {PictureForm::kDefault, PictureForm::kCompact, PictureForm::kPng}) {
    PatternParameters parameters{0, 0, 0, 10, 2, 0, 0};
    MemorySink sink;
    ASSERT_TRUE(WritePicture(MakeRunSettings(1, 10), parameters, {.form = form}, sink));
    EXPECT_EQ(parameters.WaveIndex, 2);
  }
}

TEST(WritePictureTest, RepeatedParametersGiveTheSameFile) {
  const RunSettings settings = MakeRunSettings(2, 50);
  PatternParameters first{1, 2, 3, 4, 1, 2, 0};
  PatternParameters second = first;
  MemorySink a;
  MemorySink b;
  WritePicture(settings, first, {true, 10, 60}, a);
  WritePicture(settings, second, {true, 10, 60}, b);
  EXPECT_EQ(a.bytes(), b.bytes());
  // Only the colour table changes with brightness and contrast.
  MemorySink c;
  PatternParameters third = first;
  WritePicture(settings, third, {true, -20, 30}, c);
  ASSERT_EQ(a.bytes().size(), c.bytes().size());
  for (std::size_t i = 0; i < a.bytes().size(); ++i) {
    if (i >= 13 && i < 397) continue;
    ASSERT_EQ(a.bytes()[i], c.bytes()[i]) << i;
  }
}

}  // namespace
}  // namespace zorella
