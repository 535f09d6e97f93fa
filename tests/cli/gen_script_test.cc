// zorella-gen as a script uses it: many runs into one folder at once, paths
// that are not what they seem, limits, a standard output that fails, and
// output meant to be parsed.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <optional>
#include <set>

#include "cli/gen_test_support.h"
#include "generation/pattern_parameters.h"
#include "platform/next_free_name.h"
#include "support/gif_decoder.h"

namespace zorella {
namespace {

namespace fs = std::filesystem;

using namespace zorella::test_support;

const std::string kTool = "zorella-gen: ";

std::string Message(const std::string& text) { return kTool + text + "\n"; }

// True when giflib decodes the whole file and its picture is square.
bool WholeSquare(const GifPicture& gif) { return gif.ok && gif.width == gif.height; }

class GenScriptTest : public GenFolderTest {};

// --- Many runs into one folder ---------------------------------------------

// Thirty runs started at once into one folder, five rounds: each takes the
// lowest number free when its picture is complete, and one that finds its
// number taken at the last moment moves on to the next free one.
TEST_F(GenScriptTest, ThirtyRunsAtOnceIntoOneFolderEachWriteTheirOwnPicture) {
  constexpr int kRuns = 30;
  constexpr int kRounds = 5;
  const fs::path pictures = At("pictures");
  fs::create_directory(pictures);
  std::map<std::string, std::string> written;  // name -> bytes, of all rounds so far
  for (int round = 1; round <= kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<std::unique_ptr<TempFolder>> scratch;
    std::vector<pid_t> children;
    for (int run = 0; run < kRuns; ++run) {
      scratch.push_back(std::make_unique<TempFolder>());
      // The side tells whose picture a file is.
      children.push_back(Start({"--count", "3", "--size", std::to_string(20 + run), "--jobs", "1",
                                "--output", "pictures"},
                               folder_.path(), scratch.back()->path()));
    }
    std::set<std::string> names;
    for (int run = 0; run < kRuns; ++run) {
      const Outcome outcome = Finish(children[static_cast<std::size_t>(run)],
                                     scratch[static_cast<std::size_t>(run)]->path());
      ASSERT_EQ(outcome.status, 0) << outcome.err;
      EXPECT_EQ(outcome.err, "");
      const std::vector<std::string> lines = Lines(outcome.out);
      ASSERT_EQ(lines.size(), 2u) << outcome.out;
      ASSERT_TRUE(lines[0].starts_with("pictures/")) << lines[0];
      const std::string name = lines[0].substr(std::string("pictures/").size());
      EXPECT_TRUE(names.insert(name).second) << name << " printed twice";
      EXPECT_FALSE(written.contains(name)) << name << " was written in an earlier round";
      const GifPicture decoded = DecodeGifFile(pictures / name);
      ASSERT_TRUE(WholeSquare(decoded)) << name;
      EXPECT_EQ(decoded.width, 20 + run) << name << " holds another run's picture";
      EXPECT_EQ(decoded.frames.size(), 3u);
    }
    for (const std::string& name : names) written[name] = Slurp(pictures / name);

    // Gap-free from 1, nothing else (no temporary file), nothing replaced.
    std::vector<std::string> expected;
    for (int n = 1; n <= round * kRuns; ++n) expected.push_back(PictureName(n));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Entries(pictures), expected);
    for (const auto& [name, bytes] : written) EXPECT_EQ(Slurp(pictures / name), bytes) << name;
  }
}

// --- What --output names ----------------------------------------------------------

struct OutputCase {
  std::string name;
  std::vector<std::string> folders;  // made first
  std::string output;
  int status = 0;
  std::string printed_path;  // on success
  std::string message;       // on failure, without "zorella-gen: " and the line feed
};

class OutputPathTest : public GenScriptTest, public ::testing::WithParamInterface<OutputCase> {};

TEST_P(OutputPathTest, AFolderANewGifNameOrARefusal) {
  const OutputCase& c = GetParam();
  for (const std::string& folder : c.folders) fs::create_directories(At(folder));
  const std::vector<std::string> before = Entries(folder_.path());
  const Outcome outcome = Gen({"--size", "12", "--output", c.output});
  EXPECT_EQ(outcome.status, c.status) << outcome.err;
  if (c.status != 0) {
    EXPECT_EQ(outcome.err, Message(c.message));
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(Entries(folder_.path()), before);
    for (const std::string& folder : c.folders) EXPECT_TRUE(fs::is_empty(At(folder)));
    return;
  }
  EXPECT_EQ(outcome.err, "");
  ASSERT_EQ(Lines(outcome.out).size(), 2u);
  EXPECT_EQ(Lines(outcome.out)[0], c.printed_path);
  EXPECT_TRUE(WholeSquare(DecodeGifFile(At(c.printed_path))));
}

const std::string kNoFolder = "\" does not exist (make it first; a new file name must end in ";

INSTANTIATE_TEST_SUITE_P(
    Paths, OutputPathTest,
    ::testing::Values(
        OutputCase{
            "MissingName", {}, "out", 2, "", "the output folder \"out" + kNoFolder + "\".gif\")"},
        OutputCase{"MissingNameInAFolder",
                   {"pics"},
                   "pics/out",
                   2,
                   "",
                   "the output folder \"pics/out" + kNoFolder + "\".gif\")"},
        OutputCase{"OtherExtension",
                   {},
                   "out.png",
                   2,
                   "",
                   "the output folder \"out.png" + kNoFolder + "\".gif\")"},
        OutputCase{"GifBackup",
                   {},
                   "out.gif.bak",
                   2,
                   "",
                   "the output folder \"out.gif.bak" + kNoFolder + "\".gif\")"},
        OutputCase{"MissingFolderWithSlash",
                   {},
                   "out/",
                   2,
                   "",
                   "the output folder \"out/\" does not exist"},
        OutputCase{"GifInAMissingFolder",
                   {},
                   "missing/x.gif",
                   2,
                   "",
                   "the output folder \"missing\" does not exist"},
        OutputCase{"NewGif", {}, "new.gif", 0, "new.gif", ""},
        OutputCase{"NewGifCapitals", {}, "New.GIF", 0, "New.GIF", ""},
        OutputCase{"NewGifMixedCase", {}, "x.Gif", 0, "x.Gif", ""},
        OutputCase{"NewGifInAFolder", {"pics"}, "pics/p.gif", 0, "pics/p.gif", ""},
        OutputCase{"AFolder", {"pics"}, "pics", 0, "pics/Phone_1.GIF", ""},
        OutputCase{"AFolderWithSlash", {"pics"}, "pics/", 0, "pics/Phone_1.GIF", ""},
        OutputCase{"AFolderNamedGif", {"pics.gif"}, "pics.gif", 0, "pics.gif/Phone_1.GIF", ""}),
    [](const ::testing::TestParamInfo<OutputCase>& info) { return info.param.name; });

// The README's first example: a missing folder is refused, and once it is
// made the same command writes into it.
TEST_F(GenScriptTest, AMissingFolderIsRefusedUntilItIsMade) {
  Outcome outcome = Gen({"--count", "5", "--size", "30", "--output", "out"});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_TRUE(Entries(folder_.path()).empty());
  fs::create_directory(At("out"));
  outcome = Gen({"--count", "5", "--size", "30", "--output", "out"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(Lines(outcome.out)[0], "out/Phone_1.GIF");
  EXPECT_EQ(Entries(At("out")), std::vector<std::string>{"Phone_1.GIF"});
}

// --- Paths the system cannot use: say why ----------------------------------------------

// A chain of folders `name`/`name`/... in `base`, deeper than PATH_MAX, made
// and removed one level at a time (no call ever sees the whole path).
class DeepFolder {
 public:
  DeepFolder(const fs::path& base, const std::string& name, std::size_t depth) : name_(name) {
    fds_.push_back(::open(base.c_str(), O_RDONLY | O_DIRECTORY));
    while (fds_.back() >= 0 && fds_.size() <= depth) {
      if (::mkdirat(fds_.back(), name.c_str(), 0755) != 0) break;
      const int inner = ::openat(fds_.back(), name.c_str(), O_RDONLY | O_DIRECTORY);
      if (inner < 0) break;
      path_ += (path_.empty() ? "" : "/") + name;
      fds_.push_back(inner);
    }
  }
  ~DeepFolder() {
    for (std::size_t level = fds_.size() - 1; level > 0; --level) {
      ::close(fds_[level]);
      ::unlinkat(fds_[level - 1], name_.c_str(), AT_REMOVEDIR);
    }
    if (fds_[0] >= 0) ::close(fds_[0]);
  }
  const std::string& path() const { return path_; }

 private:
  std::string name_;
  std::string path_;
  std::vector<int> fds_;  // the base, then each level
};

TEST_F(GenScriptTest, AnUnusableOutputPathIsNamedWithTheReason) {
  const DeepFolder deep(folder_.path(), std::string(200, 'd'), 25);
  ASSERT_GT(deep.path().size(), static_cast<std::size_t>(PATH_MAX));
  fs::create_symlink("loop", At("loop"));
  WriteText(At("file.txt"), "a file");
  fs::create_directories(At("locked/inner"));
  fs::permissions(At("locked"), fs::perms::none);
  // As root the permission bits do not count: those runs drop to nobody, who
  // must be able to reach the scratch folder itself.
  fs::permissions(folder_.path(), fs::perms::owner_all | fs::perms::others_exec);
  const std::string long_name = std::string(300, 'n') + ".gif";

  struct Case {
    std::string output;
    int error;
  };
  const Case cases[] = {
      {deep.path(), ENAMETOOLONG}, {deep.path() + "/x.gif", ENAMETOOLONG},
      {long_name, ENAMETOOLONG},   {"loop", ELOOP},
      {"loop/x.gif", ELOOP},       {"file.txt/x.gif", ENOTDIR},
      {"locked/inner", EACCES},    {"locked/inner/x.gif", EACCES},
  };
  // Whether the tool can run as nobody here (the build may lie in a folder
  // that nobody cannot reach).
  const bool as_nobody = ::geteuid() != 0 || Gen({"--version"}, {.drop_root = true}).status == 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output.substr(0, 80));
    if (c.error == EACCES && !as_nobody) continue;  // skipped below
    const Outcome outcome =
        Gen({"--size", "12", "--output", c.output}, {.drop_root = c.error == EACCES});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err,
              Message("the output \"" + c.output + "\" cannot be used: " + std::strerror(c.error)));
    EXPECT_EQ(outcome.out, "");
  }
  fs::permissions(At("locked"), fs::perms::owner_all);
  EXPECT_TRUE(fs::is_empty(At("locked/inner")));
  EXPECT_EQ(Entries(folder_.path()),
            (std::vector<std::string>{std::string(200, 'd'), "file.txt", "locked", "loop"}));
  if (!as_nobody) {
    GTEST_SKIP() << "SKIPPED (no permission cases): zorella-gen cannot run as nobody here";
  }
}

// --- A file-size limit is a write failure --------------------------------------------

TEST_F(GenScriptTest, AFileSizeLimitIsReportedAndLeavesNothing) {
  // One worker, and one per core.
  for (const std::vector<std::string>& jobs :
       std::vector<std::vector<std::string>>{{"--jobs", "1"}, {}}) {
    SCOPED_TRACE(::testing::PrintToString(jobs));
    std::vector<std::string> arguments = {"--count", "10",        "--size",
                                          "300",     "--pattern", "3,3,3,58,1,2,2"};
    arguments.insert(arguments.end(), jobs.begin(), jobs.end());
    const Outcome outcome = Gen(arguments, {.file_size_limit = 16 * 1024});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, Message("cannot write \"./Phone_1.GIF\": file too large: " +
                                   std::string(std::strerror(EFBIG))));
    EXPECT_EQ(outcome.out, "");
    EXPECT_TRUE(Entries(folder_.path()).empty());
  }
}

// --- Standard output that fails -----------------------------------------------------

struct PrintCase {
  std::string name;
  ChildSetup::Output out;
  std::vector<std::string> arguments;
  int status;
  std::string message;  // without "zorella-gen: " and the line feed
  std::string kept;     // the file that stays, or empty
};

class StandardOutputTest : public GenScriptTest, public ::testing::WithParamInterface<PrintCase> {};

TEST_P(StandardOutputTest, TheStatusTellsWhatHappened) {
  const PrintCase& c = GetParam();
  const Outcome outcome = Gen(c.arguments, {.out = c.out});
  EXPECT_EQ(outcome.status, c.status) << outcome.err;
  EXPECT_EQ(outcome.err, Message(c.message));
  if (c.kept.empty()) {
    EXPECT_TRUE(Entries(folder_.path()).empty());
    return;
  }
  EXPECT_EQ(Entries(folder_.path()), std::vector<std::string>{c.kept});
  if (c.kept.ends_with(".GIF")) {
    const GifPicture decoded = DecodeGifFile(At(c.kept));
    ASSERT_TRUE(WholeSquare(decoded)) << "the saved picture is not complete";
    EXPECT_EQ(decoded.frames.size(), 2u);
  } else {
    EXPECT_TRUE(Slurp(At(c.kept)).starts_with("MThd"));
  }
}

const std::vector<std::string> kPicture = {"--count", "2", "--size", "50"};
std::vector<std::string> With(std::vector<std::string> arguments, const std::string& extra) {
  arguments.push_back(extra);
  return arguments;
}
std::string Saved(const std::string& what, const std::string& path, int error) {
  return what + " is saved as \"" + path +
         "\", but its path could not be printed: " + std::strerror(error);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, StandardOutputTest,
    ::testing::Values(PrintCase{"PictureClosed", ChildSetup::Output::kClosed, kPicture, 3,
                                Saved("the picture", "./Phone_1.GIF", EBADF), "Phone_1.GIF"},
                      PrintCase{"PictureFull", ChildSetup::Output::kFull, kPicture, 3,
                                Saved("the picture", "./Phone_1.GIF", ENOSPC), "Phone_1.GIF"},
                      PrintCase{"PictureClosedPipe", ChildSetup::Output::kClosedPipe, kPicture, 3,
                                Saved("the picture", "./Phone_1.GIF", EPIPE), "Phone_1.GIF"},
                      PrintCase{"Print0ClosedPipe", ChildSetup::Output::kClosedPipe,
                                With(kPicture, "--print0"), 3,
                                Saved("the picture", "./Phone_1.GIF", EPIPE), "Phone_1.GIF"},
                      PrintCase{"JsonFull", ChildSetup::Output::kFull, With(kPicture, "--json"), 3,
                                Saved("the picture", "./Phone_1.GIF", ENOSPC), "Phone_1.GIF"},
                      PrintCase{"TuneClosedPipe",
                                ChildSetup::Output::kClosedPipe,
                                {"--midi", "tune.mid"},
                                3,
                                Saved("the tune", "tune.mid", EPIPE),
                                "tune.mid"},
                      PrintCase{"HelpFull",
                                ChildSetup::Output::kFull,
                                {"--help"},
                                1,
                                std::string("cannot print the help text: ") + std::strerror(ENOSPC),
                                ""},
                      PrintCase{"HelpClosedPipe",
                                ChildSetup::Output::kClosedPipe,
                                {"--help"},
                                1,
                                std::string("cannot print the help text: ") + std::strerror(EPIPE),
                                ""},
                      PrintCase{"VersionClosed",
                                ChildSetup::Output::kClosed,
                                {"--version"},
                                1,
                                std::string("cannot print the version: ") + std::strerror(EBADF),
                                ""}),
    [](const ::testing::TestParamInfo<PrintCase>& info) { return info.param.name; });

// --- Output for scripts: any path parses ------------------------------------------------

// Undoes the escapes that a JSON string may hold (the test's own reading).
std::optional<std::string> JsonUnescape(std::string_view quoted) {
  if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') return std::nullopt;
  std::string text;
  for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
    const char c = quoted[i];
    if (static_cast<unsigned char>(c) < 0x20 || c == '"') return std::nullopt;
    if (c != '\\') {
      text += c;
      continue;
    }
    if (++i + 1 >= quoted.size()) return std::nullopt;  // a backslash before the last quote
    switch (quoted[i]) {
      case 'n':
        text += '\n';
        break;
      case 't':
        text += '\t';
        break;
      case 'r':
        text += '\r';
        break;
      case '"':
      case '\\':
      case '/':
        text += quoted[i];
        break;
      case 'u': {
        if (i + 4 >= quoted.size()) return std::nullopt;
        const int code = std::stoi(std::string(quoted.substr(i + 1, 4)), nullptr, 16);
        if (code >= 0x80) return std::nullopt;  // only control characters are escaped so
        text += static_cast<char>(code);
        i += 4;
        break;
      }
      default:
        return std::nullopt;
    }
  }
  return text;
}

TEST_F(GenScriptTest, Print0AndJsonCarryAnyPathLineFeedsIncluded) {
  const std::string folder = "two\nlines";
  fs::create_directory(At(folder));
  const std::string code = "0,1,2,3,1,2,0";

  Outcome outcome = Gen({"--size", "64", "--pattern", code, "--output", folder, "--print0"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, folder + "/Phone_1.GIF" + '\0' + code + '\0');
  EXPECT_TRUE(WholeSquare(DecodeGifFile(At(folder) / "Phone_1.GIF")));

  struct JsonCase {
    std::string output;
    std::string path;    // as printed
    std::string quoted;  // as the JSON holds it
  };
  const JsonCase cases[] = {
      {folder, folder + "/Phone_2.GIF", "\"two\\nlines/Phone_2.GIF\""},
      {"a\"b\\c\td.gif", "a\"b\\c\td.gif", "\"a\\\"b\\\\c\\td.gif\""},
      {"\x01\x7f\r.gif", "\x01\x7f\r.gif", "\"\\u0001\\u007f\\r.gif\""},
      {"Фон.gif", "Фон.gif", "\"Фон.gif\""},
  };
  for (const JsonCase& c : cases) {
    SCOPED_TRACE(c.quoted);
    outcome =
        Gen({"--count", "2", "--size", "64", "--pattern", code, "--output", c.output, "--json"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::string bytes = std::to_string(fs::file_size(At(c.path)));
    EXPECT_EQ(outcome.out,
              "{\"path\":" + c.quoted + ",\"pattern\":\"0,1,2,3,0,2,0\"," +
                  "\"count\":2,\"size\":64,\"width\":64,\"height\":64,\"bytes\":" + bytes + "}\n");
    EXPECT_EQ(JsonUnescape(c.quoted), c.path);
  }

  outcome = Gen({"--midi", "tune\n.mid", "--json"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "{\"path\":\"tune\\n.mid\",\"bytes\":" +
                             std::to_string(fs::file_size(At("tune\n.mid"))) + "}\n");
  outcome = Gen({"--midi", "tune\n2.mid", "--print0"});
  EXPECT_EQ(outcome.out, std::string("tune\n2.mid") + '\0');
}

TEST_F(GenScriptTest, JsonRefusesAPathThatIsNotUtf8AndPrint0TakesIt) {
  for (const std::string output :
       {"\xff.gif", "\xc0\xaf.gif", "\xed\xa0\x80.gif", "\xe2\x82.gif"}) {
    const Outcome outcome = Gen({"--size", "12", "--output", output, "--json"});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err, Message("--json needs a path in UTF-8, not \"" + output +
                                   "\" (--print0 takes any path)"));
  }
  EXPECT_TRUE(Entries(folder_.path()).empty());
  const Outcome outcome = Gen({"--size", "12", "--output", "\xff.gif", "--print0"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_TRUE(outcome.out.starts_with(std::string("\xff.gif") + '\0'));
  EXPECT_EQ(Gen({"--print0", "--json"}).status, 2);
}

}  // namespace
}  // namespace zorella
