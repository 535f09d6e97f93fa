#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "generation/pattern_parameters.h"
#include "generation/picture_writer.h"
#include "support/gif_decoder.h"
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

struct Pair {
  Bytes normal;
  Bytes compact;
};

Pair WriteBoth(const PictureCase& c) {
  const RunSettings settings = MakeRunSettings(c.count, c.size);
  const PictureOptions options{c.carpet, c.brightness, c.contrast};
  PictureOptions compact_options = options;
  compact_options.form = PictureForm::kCompact;
  PatternParameters a = c.parameters;
  PatternParameters b = c.parameters;
  MemorySink normal;
  MemorySink compact;
  EXPECT_TRUE(WritePicture(settings, a, options, normal));
  EXPECT_TRUE(WritePicture(settings, b, compact_options, compact));
  EXPECT_EQ(a, b);
  return {normal.bytes(), compact.bytes()};
}

// The same picture again gives the same bytes.
TEST(CompactPictureTest, Deterministic) {
  for (const PictureCase& c : {PictureCase{"carpet", 30, 200, true, {2, 0, 1, 45, 0, 1, 2}},
                               PictureCase{"still", 1, 500, false, {1, 2, 3, 30, 1, 0, 0}}}) {
    EXPECT_TRUE(WriteBoth(c).compact == WriteBoth(c).compact) << c.name;
  }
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
