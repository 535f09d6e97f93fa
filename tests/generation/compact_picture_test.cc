#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "generation/pattern_parameters.h"
#include "generation/picture_writer.h"
#include "support/gif_compact.h"
#include "support/gif_stream.h"
#include "support/temp_folder.h"

namespace zorella {
namespace {

using test_support::Bytes;

struct PictureCase {
  std::string name;
  int count;
  int size;
  bool carpet;
  PatternParameters parameters;
  int brightness = 0;
  int contrast = 100;
};

// gtest shows a case by its name, not by its bytes.
void PrintTo(const PictureCase& c, std::ostream* out) { *out << c.name; }

std::vector<PictureCase> Cases() {
  return {
      {"still_10_plain", 1, 10, false, {0, 0, 0, 58, 0, 0, 0}},
      {"still_10_carpet_dim", 1, 10, true, {3, 1, 2, 20, 2, 1, 2}, 50, 9},
      {"still_127_carpet", 1, 127, true, {1, 1, 1, 33, 1, 2, 0}},
      {"three_128_carpet", 3, 128, true, {0, 3, 1, 12, 2, 0, 1}},
      {"four_256_plain", 4, 256, false, {1, 2, 3, 45, 1, 1, 1}},
      {"hundred_10_carpet", 100, 10, true, {0, 1, 2, 7, 1, 1, 2}},
      {"sixty_six_20_plain", 66, 20, false, {2, 2, 2, 3, 0, 0, 0}},
      {"still_1000_plain", 1, 1000, false, {0, 2, 1, 50, 1, 0, 0}},
      {"two_1000_carpet", 2, 1000, true, {1, 0, 2, 17, 0, 2, 1}},
      {"seventy_400_plain", 70, 400, false, {1, 2, 3, 30, 1, 0, 0}},
      // Small enough frames do better never clearing the table.
      {"twelve_200_plain", 12, 200, false, {1, 2, 3, 30, 1, 0, 0}},
      {"ten_150_carpet", 10, 150, true, {2, 0, 1, 45, 0, 1, 2}},
  };
}

struct Pair {
  Bytes normal;
  Bytes compact;
};

Pair WriteBoth(const PictureCase& c) {
  const RunSettings settings = MakeRunSettings(c.count, c.size);
  const PictureOptions options{c.carpet, c.brightness, c.contrast};
  PictureOptions compact_options = options;
  compact_options.form = ImageData::kCompact;
  PatternParameters a = c.parameters;
  PatternParameters b = c.parameters;
  MemorySink normal;
  MemorySink compact;
  EXPECT_TRUE(WritePicture(settings, a, options, normal));
  EXPECT_TRUE(WritePicture(settings, b, compact_options, compact));
  EXPECT_EQ(a, b);
  return {normal.bytes(), compact.bytes()};
}

class CompactPictureTest : public ::testing::TestWithParam<PictureCase> {};

// Everything but the image data is the default file's, byte for byte, and
// giflib reads the same picture from both.
TEST_P(CompactPictureTest, SamePictureAsTheDefaultFile) {
  const PictureCase& c = GetParam();
  const Pair files = WriteBoth(c);

  const test_support::StreamLayout normal = test_support::WalkStream(files.normal);
  const test_support::StreamLayout compact = test_support::WalkStream(files.compact);
  ASSERT_TRUE(normal.ok) << normal.error;
  ASSERT_TRUE(compact.ok) << compact.error;
  EXPECT_EQ(compact.head, normal.head);
  ASSERT_EQ(compact.frames.size(), normal.frames.size());
  std::size_t at = compact.head.size();
  for (std::size_t f = 0; f < compact.frames.size(); ++f) {
    const test_support::FrameBlocks& frame = compact.frames[f];
    EXPECT_EQ(frame.head_offset, at) << "frame " << f + 1;
    // The graphic control extension, the image descriptor, the minimum code size.
    EXPECT_TRUE(
        std::equal(frame.head.begin(), frame.head.begin() + 19, normal.frames[f].head.begin()))
        << "frame " << f + 1;
    const std::span<const std::uint8_t> data(files.compact.data() + frame.head_offset + 19,
                                             frame.length - 19);
    const test_support::CompactDecoded decoded = test_support::DecodeCompactData(data);
    ASSERT_TRUE(decoded.ok) << "frame " << f + 1 << ": " << decoded.error;
    at += frame.length;
  }
  EXPECT_EQ(at + 1, files.compact.size());
  EXPECT_LE(files.compact.size(), files.normal.size());

  const test_support::GifPicture a = test_support::DecodeGif(files.normal);
  const test_support::GifPicture b = test_support::DecodeGif(files.compact);
  ASSERT_TRUE(a.ok);
  ASSERT_TRUE(b.ok) << "giflib error " << b.error;
  EXPECT_EQ(b.width, a.width);
  EXPECT_EQ(b.height, a.height);
  EXPECT_EQ(b.colours, a.colours);
  EXPECT_EQ(b.delays, a.delays);
  EXPECT_EQ(b.disposals, a.disposals);
  EXPECT_EQ(b.comments, a.comments);
  EXPECT_EQ(b.application_blocks, a.application_blocks);
  ASSERT_EQ(b.frames.size(), a.frames.size());
  for (std::size_t f = 0; f < a.frames.size(); ++f) {
    ASSERT_TRUE(b.frames[f] == a.frames[f]) << "frame " << f + 1;
  }
}

// The same picture again gives the same bytes.
TEST(CompactPictureTest, Deterministic) {
  for (const PictureCase& c : {PictureCase{"carpet", 30, 200, true, {2, 0, 1, 45, 0, 1, 2}},
                               PictureCase{"still", 1, 500, false, {1, 2, 3, 30, 1, 0, 0}}}) {
    EXPECT_TRUE(WriteBoth(c).compact == WriteBoth(c).compact) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Pictures, CompactPictureTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<PictureCase>& info) {
                           return info.param.name;
                         });

TEST(CompactPictureTest, ProgressSeesEveryRowAndCanStop) {
  const RunSettings settings = MakeRunSettings(3, 12);
  PatternParameters parameters{1, 1, 1, 1, 1, 1, 1};
  int rows = 0;
  MemorySink complete;
  EXPECT_TRUE(
      WritePicture(settings, parameters, {.form = ImageData::kCompact}, complete, [&](int, int) {
        ++rows;
        return true;
      }));
  EXPECT_EQ(rows, 36);
  MemorySink stopped;
  EXPECT_FALSE(WritePicture(settings, parameters, {.form = ImageData::kCompact}, stopped,
                            [](int frame, int row) { return !(frame == 2 && row == 5); }));
  EXPECT_LT(stopped.bytes().size(), complete.bytes().size());
}

// Pillow, an independent decoder with its own LZW reader, sees the same
// frames (as colours), durations and loop in both files.
constexpr char kPillowScript[] = R"(import sys
from PIL import Image, ImageSequence
def frames(path):
    im = Image.open(path)
    out = []
    for f in ImageSequence.Iterator(im):
        out.append((f.convert("RGB").tobytes(), f.info.get("duration"), f.info.get("loop")))
    return out
a = frames(sys.argv[1])
b = frames(sys.argv[2])
print(len(a), len(b), sum(1 for x, y in zip(a, b) if x != y))
)";

std::string CommandOutput(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  ::pclose(pipe);
  return out;
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  std::fclose(f);
}

TEST(CompactPictureTest, PillowReadsTheSameFrames) {
  const test_support::TempFolder folder("zorella-compact-");
  test_support::WriteText(folder.path() / "frames.py", kPillowScript);
  for (const PictureCase& c :
       {PictureCase{"still", 1, 300, true, {2, 1, 0, 40, 2, 1, 1}},
        PictureCase{"animation", 12, 1000, false, {1, 2, 3, 30, 1, 0, 0}},
        PictureCase{"carpet_animation", 30, 200, true, {2, 0, 1, 45, 0, 1, 2}}}) {
    const Pair files = WriteBoth(c);
    WriteBytes(folder.file("normal.gif"), files.normal);
    WriteBytes(folder.file("compact.gif"), files.compact);
    // The system's Python, the one the Debian package of Pillow serves.
    const std::string out =
        CommandOutput("/usr/bin/python3 '" + folder.file("frames.py") + "' '" +
                      folder.file("normal.gif") + "' '" + folder.file("compact.gif") + "' 2>&1");
    const std::string n = std::to_string(c.count);
    EXPECT_EQ(out, n + " " + n + " 0\n") << c.name;
  }
}

// Chromium shows the compact picture on a page; its screenshot is, pixel
// for pixel, a frame of the default file as Pillow decodes it (the first
// one, or a later one if the animation has moved on).
constexpr char kMatchScript[] = R"(import sys
from PIL import Image, ImageSequence
shot = Image.open(sys.argv[1]).convert("RGB").tobytes()
frames = [f.convert("RGB").tobytes() for f in ImageSequence.Iterator(Image.open(sys.argv[2]))]
print([i for i, f in enumerate(frames) if f == shot])
)";

TEST(CompactPictureTest, ChromiumShowsTheSamePicture) {
  if (CommandOutput("command -v chromium").empty()) {
    GTEST_SKIP() << "chromium is not installed; the picture was not shown";
  }
  const test_support::TempFolder folder("zorella-compact-");
  test_support::WriteText(folder.path() / "match.py", kMatchScript);
  for (const PictureCase& c : {PictureCase{"still", 1, 300, true, {2, 1, 0, 40, 2, 1, 1}},
                               PictureCase{"animation", 2, 1000, false, {1, 2, 3, 30, 1, 0, 0}}}) {
    const Pair files = WriteBoth(c);
    WriteBytes(folder.file("normal.gif"), files.normal);
    WriteBytes(folder.file("compact.gif"), files.compact);
    test_support::WriteText(folder.path() / "page.html",
                            "<!DOCTYPE html><html><head><style>html, body { margin: 0; padding: 0; "
                            "background: #000 } img { display: block }</style></head><body>"
                            "<img src=\"compact.gif\"></body></html>");
    const std::string size = std::to_string(c.size);
    std::string command =
        "timeout 120 chromium --headless --disable-gpu --no-first-run "
        "--disable-background-networking --disable-component-update "
        "--disable-sync --hide-scrollbars --force-device-scale-factor=1 "
        "--user-data-dir='" +
        folder.file("profile") + "' --window-size=" + size + "," + size + " --screenshot='" +
        folder.file("shot.png") + "'";
    if (::geteuid() == 0) command += " --no-sandbox";
    command += " 'file://" + folder.file("page.html") + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << c.name << ": chromium failed";
    const std::string out =
        CommandOutput("/usr/bin/python3 '" + folder.file("match.py") + "' '" +
                      folder.file("shot.png") + "' '" + folder.file("normal.gif") + "' 2>&1");
    EXPECT_NE(out, "[]\n") << c.name << ": the screenshot is none of the frames";
    EXPECT_TRUE(out.starts_with("[") && out != "[]\n") << c.name << ": " << out;
  }
}

}  // namespace
}  // namespace zorella
