#include "shell/services/window_settings.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "shell/services/qt_settings_store.h"
#include "support/case_names.h"
#include "support/settings_store_doubles.h"
#include "support/shell_doubles.h"
#include "support/temp_folder.h"

namespace zorella {
namespace {

using test_support::FixedScreenGeometry;
using test_support::LabelName;
using test_support::LoggingSettingsStore;
using test_support::MemorySettingsStore;
using test_support::TempFolder;

constexpr char kDefaultFolder[] = "/default/folder";

const std::vector<std::string> kSevenKeys = {"tem1/put", "tem1/col", "tem1/px", "tem1/mob",
                                             "tem1/lef", "tem1/top", "met1/ope"};

void Store(SettingsStore& store, std::string_view section, std::string_view key,
           std::string_view value) {
  store.Write(kSettingsApplication, section, key, value);
}

TEST(StartupSettings, FirstStartShowsTheDefaultsAndWritesNothing) {
  LoggingSettingsStore store;
  FixedScreenGeometry screens;
  const WindowSettings values = ReadStartupSettings(store, screens, kDefaultFolder);
  EXPECT_EQ(values.output_folder, kDefaultFolder);
  EXPECT_EQ(values.picture_count, "1");
  EXPECT_EQ(values.picture_size, "200");
  EXPECT_TRUE(values.mobile_size);
  EXPECT_EQ(values.left_twips, 3500);
  EXPECT_EQ(values.top_twips, 3000);
  EXPECT_TRUE(values.open_at_end);
  EXPECT_EQ(store.reads, kSevenKeys);
  EXPECT_TRUE(store.writes.empty());
}

TEST(StartupSettings, ShutdownWritesTheSevenKeysInOrderAsText) {
  LoggingSettingsStore store;
  WindowSettings values;
  values.output_folder = "/home/user/Картинки";
  values.picture_count = "";
  values.picture_size = "0350";
  values.mobile_size = false;
  values.left_twips = -1200;
  values.top_twips = 45;
  values.open_at_end = false;
  WriteShutdownSettings(store, values);
  EXPECT_EQ(store.writes, kSevenKeys);
  auto stored = [&](std::string_view section, std::string_view key) {
    return store.values.Read(kSettingsApplication, section, key, "<absent>");
  };
  EXPECT_EQ(stored("tem1", "put"), "/home/user/Картинки");
  EXPECT_EQ(stored("tem1", "col"), "");
  EXPECT_EQ(stored("tem1", "px"), "0350");
  EXPECT_EQ(stored("tem1", "mob"), "0");
  EXPECT_EQ(stored("tem1", "lef"), "-1200");
  EXPECT_EQ(stored("tem1", "top"), "45");
  EXPECT_EQ(stored("met1", "ope"), "0");
}

TEST(StartupSettings, MobileClearAndSizeComeBackAsStored) {
  MemorySettingsStore store;
  Store(store, "tem1", "mob", "0");
  Store(store, "tem1", "px", "350");
  const WindowSettings values = ReadStartupSettings(store, FixedScreenGeometry(), kDefaultFolder);
  EXPECT_EQ(values.picture_size, "350");
  EXPECT_FALSE(values.mobile_size);
}

struct StoredValueCase {
  const char* label;
  const char* section;
  const char* key;
  const char* stored;
  // The expected field, written as the store would write it.
  const char* expected;
};

std::string FieldOf(const WindowSettings& v, const std::string& key) {
  if (key == "col") return v.picture_count;
  if (key == "px") return v.picture_size;
  if (key == "mob") return v.mobile_size ? "1" : "0";
  if (key == "ope") return v.open_at_end ? "1" : "0";
  if (key == "lef") return std::to_string(v.left_twips);
  if (key == "top") return std::to_string(v.top_twips);
  return "?";
}

class StoredValue : public ::testing::TestWithParam<StoredValueCase> {};

TEST_P(StoredValue, ReadsAsTheProgramExpects) {
  const StoredValueCase& c = GetParam();
  MemorySettingsStore store;
  Store(store, c.section, c.key, c.stored);
  const WindowSettings values = ReadStartupSettings(store, FixedScreenGeometry(), kDefaultFolder);
  EXPECT_EQ(FieldOf(values, c.key), c.expected) << c.key << "=\"" << c.stored << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Table, StoredValue,
    ::testing::Values(
        // "col" is raw text, whatever it holds.
        StoredValueCase{"col empty", "tem1", "col", "", ""},
        StoredValueCase{"col letters", "tem1", "col", "abc", "abc"},
        StoredValueCase{"col blank and fraction", "tem1", "col", " 2.9", " 2.9"},
        // "px" is raw text when it reads as a number, else the default.
        StoredValueCase{"px leading zero", "tem1", "px", "0200", "0200"},
        StoredValueCase{"px empty", "tem1", "px", "", "200"},
        StoredValueCase{"px letters", "tem1", "px", "abc", "200"},
        StoredValueCase{"px number then letters", "tem1", "px", " 12px", " 12px"},
        StoredValueCase{"px negative", "tem1", "px", "-5", "-5"},
        StoredValueCase{"px point first", "tem1", "px", ".5", ".5"},
        StoredValueCase{"px hex", "tem1", "px", "&H1F", "&H1F"},
        StoredValueCase{"px hex without digits", "tem1", "px", "&Hz", "200"},
        StoredValueCase{"px lone plus", "tem1", "px", "+", "200"},
        StoredValueCase{"px blanks only", "tem1", "px", "   ", "200"},
        // The boxes: 0 or 1, else checked.
        StoredValueCase{"mob 0", "tem1", "mob", "0", "0"},
        StoredValueCase{"mob 1 between blanks", "tem1", "mob", " 1 ", "1"},
        StoredValueCase{"mob letter", "tem1", "mob", "x", "1"},
        StoredValueCase{"mob empty", "tem1", "mob", "", "1"},
        StoredValueCase{"mob 2", "tem1", "mob", "2", "1"},
        StoredValueCase{"ope 0", "met1", "ope", "0", "0"},
        StoredValueCase{"ope yes", "met1", "ope", "yes", "1"},
        StoredValueCase{"ope minus 1", "met1", "ope", "-1", "1"},
        // The position: a number (rounded), else the default.
        StoredValueCase{"lef whole", "tem1", "lef", "1500", "1500"},
        StoredValueCase{"lef rounded", "tem1", "lef", "1500.6", "1501"},
        StoredValueCase{"lef letters", "tem1", "lef", "abc", "3500"},
        StoredValueCase{"lef empty", "tem1", "lef", "", "3500"},
        StoredValueCase{"lef out of range", "tem1", "lef", "1e99", "3500"},
        StoredValueCase{"top number then letter", "tem1", "top", "12x", "3000"},
        StoredValueCase{"top 0", "tem1", "top", "0", "0"}),
    LabelName<StoredValueCase>);

// The run's number reader skips blanks (space, tab, line feed) inside the
// number too, so a stored size that it reads is a number here as well.
INSTANTIATE_TEST_SUITE_P(
    BlanksInsideTheNumber, StoredValue,
    ::testing::Values(StoredValueCase{"after the minus", "tem1", "px", "- 5", "- 5"},
                      StoredValueCase{"after the plus", "tem1", "px", "+ 300", "+ 300"},
                      StoredValueCase{"after the point", "tem1", "px", ". 5", ". 5"},
                      StoredValueCase{"after the ampersand", "tem1", "px", "& H1F", "& H1F"},
                      StoredValueCase{"after the base", "tem1", "px", "&H 1F", "&H 1F"},
                      StoredValueCase{"line feed first", "tem1", "px", "\n200", "\n200"},
                      StoredValueCase{"minus blank letter", "tem1", "px", "- x", "200"},
                      StoredValueCase{"plus blank line feed", "tem1", "px", "+ \n", "200"}),
    LabelName<StoredValueCase>);

TEST(StartupSettings, OnlyTheSectionsOfTheProgramAreRead) {
  MemorySettingsStore store;
  Store(store, "met", "ope", "0");  // the music section, not the option
  Store(store, "tem1", "ope", "0");
  EXPECT_TRUE(ReadStartupSettings(store, FixedScreenGeometry(), kDefaultFolder).open_at_end);
}

struct ConversionCase {
  const char* label;
  int value;
  double dpi;
  int expected;
};

class TwipsToPixelsTable : public ::testing::TestWithParam<ConversionCase> {};
TEST_P(TwipsToPixelsTable, Rounds) {
  EXPECT_EQ(TwipsToPixels(GetParam().value, GetParam().dpi), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Table, TwipsToPixelsTable,
                         ::testing::Values(ConversionCase{"15 at 96 dpi", 15, 96, 1},
                                           ConversionCase{"3500 at 96 dpi", 3500, 96, 233},
                                           ConversionCase{"3000 at 96 dpi", 3000, 96, 200},
                                           ConversionCase{"3000 at 144 dpi", 3000, 144, 300},
                                           ConversionCase{"minus 48000 at 96 dpi", -48000, 96,
                                                          -3200},
                                           ConversionCase{"8040 at 96 dpi", 8040, 96, 536},
                                           ConversionCase{"4305 at 96 dpi", 4305, 96, 287}),
                         LabelName<ConversionCase>);

class PixelsToTwipsTable : public ::testing::TestWithParam<ConversionCase> {};
TEST_P(PixelsToTwipsTable, Rounds) {
  EXPECT_EQ(PixelsToTwips(GetParam().value, GetParam().dpi), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Table, PixelsToTwipsTable,
                         ::testing::Values(ConversionCase{"1 at 96 dpi", 1, 96, 15},
                                           ConversionCase{"233 at 96 dpi", 233, 96, 3495},
                                           ConversionCase{"300 at 144 dpi", 300, 144, 3000},
                                           ConversionCase{"minus 20 at 96 dpi", -20, 96, -300},
                                           ConversionCase{"100 at 120 dpi", 100, 120, 1200}),
                         LabelName<ConversionCase>);

struct PositionCase {
  const char* label;
  std::vector<QRect> screens;
  QRect primary;
  double dpi;
  const char* left;
  const char* top;
  int expected_left;
  int expected_top;
};

class StoredPosition : public ::testing::TestWithParam<PositionCase> {};

TEST_P(StoredPosition, LandsOnAScreen) {
  const PositionCase& c = GetParam();
  FixedScreenGeometry screens;
  screens.areas = c.screens;
  screens.primary = c.primary;
  screens.dpi = c.dpi;
  MemorySettingsStore store;
  Store(store, "tem1", "lef", c.left);
  Store(store, "tem1", "top", c.top);
  const WindowSettings values = ReadStartupSettings(store, screens, kDefaultFolder);
  EXPECT_EQ(values.left_twips, c.expected_left) << c.label;
  EXPECT_EQ(values.top_twips, c.expected_top) << c.label;
}

const QRect kFullHd(0, 0, 1920, 1080);

INSTANTIATE_TEST_SUITE_P(
    Table, StoredPosition,
    ::testing::Values(
        PositionCase{"on the screen", {kFullHd}, kFullHd, 96, "1500", "750", 1500, 750},
        PositionCase{
            "closed while minimised", {kFullHd}, kFullHd, 96, "-48000", "-48000", 3500, 3000},
        PositionCase{"right of the screen", {kFullHd}, kFullHd, 96, "29000", "3000", 3500, 3000},
        PositionCase{"below the screen", {kFullHd}, kFullHd, 96, "3000", "16000", 3500, 3000},
        PositionCase{
            "title bar above the screen", {kFullHd}, kFullHd, 96, "3000", "-30", 3500, 3000},
        PositionCase{"mostly off to the left, title bar reachable",
                     {kFullHd},
                     kFullHd,
                     96,
                     "-7000",
                     "100",
                     -7000,
                     100},
        PositionCase{"on a second screen to the left",
                     {kFullHd, QRect(-1280, 0, 1280, 1024)},
                     kFullHd,
                     96,
                     "-15000",
                     "7500",
                     -15000,
                     7500},
        PositionCase{
            "the second screen is gone", {kFullHd}, kFullHd, 96, "-15000", "7500", 3500, 3000},
        PositionCase{"default off a small screen: primary's corner",
                     {QRect(0, 0, 200, 150)},
                     QRect(0, 0, 200, 150),
                     96,
                     "-48000",
                     "-48000",
                     0,
                     0},
        PositionCase{"primary's corner is the available area's",
                     {QRect(600, 40, 200, 150)},
                     QRect(600, 40, 200, 150),
                     96,
                     "abc",
                     "abc",
                     9000,
                     600},
        PositionCase{"twips scale with the dpi",
                     {QRect(0, 0, 400, 400)},
                     QRect(0, 0, 400, 400),
                     144,
                     "1440",
                     "1440",
                     1440,
                     1440}),
    LabelName<PositionCase>);

struct WholeFrameCase {
  const char* label;
  std::vector<QRect> screens;
  QRect frame;
  QPoint expected;
};

class WholeFrame : public ::testing::TestWithParam<WholeFrameCase> {};

TEST_P(WholeFrame, LiesOnOneScreen) {
  const WholeFrameCase& c = GetParam();
  FixedScreenGeometry screens;
  screens.areas = c.screens;
  screens.primary = c.screens.empty() ? QRect(0, 0, 640, 480) : c.screens.front();
  const QPoint corner = WholeOnOneScreen(c.frame, screens);
  EXPECT_EQ(corner, c.expected) << c.label;
}

// A 1280 x 1024 screen, and the same at scale 2 (640 x 512 in the window
// system's pixels); the window 536 x 287 with a 4-pixel border and a 20-pixel
// title bar, or twice as large.
const QRect kScreen(0, 0, 1280, 1024);
const QRect kScreenAtScale2(0, 0, 640, 512);
const QRect kSecond(1280, 0, 1920, 1080);

INSTANTIATE_TEST_SUITE_P(
    Table, WholeFrame,
    ::testing::Values(
        WholeFrameCase{
            "wholly on the screen", {kScreen}, QRect(233, 200, 544, 311), QPoint(233, 200)},
        WholeFrameCase{"right third off at scale 2",
                       {kScreenAtScale2},
                       QRect(233, 200, 544, 311),
                       QPoint(96, 200)},
        WholeFrameCase{"bottom off", {kScreen}, QRect(100, 900, 544, 311), QPoint(100, 713)},
        WholeFrameCase{"left and top off", {kScreen}, QRect(-50, -10, 544, 311), QPoint(0, 0)},
        WholeFrameCase{
            "larger than the screen", {kScreenAtScale2}, QRect(10, 10, 1080, 600), QPoint(0, 0)},
        WholeFrameCase{"across two screens: onto the one it covers most",
                       {kScreen, kSecond},
                       QRect(1100, 100, 544, 311),
                       QPoint(1280, 100)},
        WholeFrameCase{"across two screens, more on the first",
                       {kScreen, kSecond},
                       QRect(900, 100, 544, 311),
                       QPoint(736, 100)},
        WholeFrameCase{"wholly on the second screen",
                       {kScreen, kSecond},
                       QRect(2000, 500, 544, 311),
                       QPoint(2000, 500)},
        WholeFrameCase{"on no screen: onto the primary",
                       {kScreen, kSecond},
                       QRect(5000, 5000, 544, 311),
                       QPoint(736, 713)},
        WholeFrameCase{"screen with a task bar at the top",
                       {QRect(0, 30, 1280, 994)},
                       QRect(100, 0, 544, 311),
                       QPoint(100, 30)}),
    LabelName<WholeFrameCase>);

TEST(WindowFits, NeedsTheTitleBarOnOneScreen) {
  FixedScreenGeometry screens;
  screens.areas = {QRect(0, 0, 1000, 800)};
  EXPECT_TRUE(WindowFitsOnScreens(QRect(0, 0, 536, 287), screens));
  EXPECT_TRUE(WindowFitsOnScreens(QRect(1000 - 32, 800 - 32, 536, 287), screens));
  EXPECT_FALSE(WindowFitsOnScreens(QRect(1000 - 31, 0, 536, 287), screens));
  EXPECT_FALSE(WindowFitsOnScreens(QRect(0, 800 - 31, 536, 287), screens));
  EXPECT_TRUE(WindowFitsOnScreens(QRect(32 - 536, 0, 536, 287), screens));
  EXPECT_FALSE(WindowFitsOnScreens(QRect(31 - 536, 0, 536, 287), screens));
  EXPECT_FALSE(WindowFitsOnScreens(QRect(0, -1, 536, 287), screens));
  screens.areas.clear();
  EXPECT_FALSE(WindowFitsOnScreens(QRect(0, 0, 536, 287), screens));
}

TEST(StoredFolder, ExistingFolderComesBackUnchanged) {
  TempFolder folder;
  folder.MakeFolder("Мои картинки");
  MemorySettingsStore store;
  Store(store, "tem1", "put", folder.file("Мои картинки"));
  EXPECT_EQ(ReadStartupSettings(store, FixedScreenGeometry(), kDefaultFolder).output_folder,
            folder.file("Мои картинки"));
}

struct FolderCase {
  const char* label;
  const char* stored;    // relative to the test folder unless absolute or empty
  const char* expected;  // relative to the test folder; "<default>" for the default
};

class VanishedFolder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(VanishedFolder, GivesTheNearestExistingParent) {
  const FolderCase& c = GetParam();
  TempFolder folder;
  folder.MakeFolder("a/b");
  folder.MakeFile("a/b/file.gif");
  auto resolve = [&](const std::string& text) {
    if (text.empty() || text[0] == '/' || text == "<default>" || text == "relative/folder") {
      return text;
    }
    return folder.file(text);
  };
  MemorySettingsStore store;
  Store(store, "tem1", "put", resolve(c.stored));
  std::string expected = resolve(c.expected);
  if (expected == "<default>") expected = kDefaultFolder;
  EXPECT_EQ(ReadStartupSettings(store, FixedScreenGeometry(), kDefaultFolder).output_folder,
            expected)
      << c.label;
}

INSTANTIATE_TEST_SUITE_P(
    Table, VanishedFolder,
    ::testing::Values(FolderCase{"one level gone", "a/b/c", "a/b"},
                      FolderCase{"three levels gone", "a/x/y/z", "a"},
                      FolderCase{"now a file", "a/b/file.gif", "a/b"},
                      FolderCase{"a trailing separator", "a/gone/", "a"},
                      FolderCase{"the whole tree gone", "/no-such-root-zorella/a/b", "/"},
                      FolderCase{"empty", "", "<default>"},
                      FolderCase{"not a full path", "relative/folder", "<default>"}),
    LabelName<FolderCase>);

TEST(DefaultFolder, PrefersTheProgramsFolderThenPicturesThenHome) {
  struct Case {
    std::string program_folder;  // empty: an installed program
    std::vector<std::string> writable;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"/src/build", {"/src/build", "/home/u/Pictures", "/home/u"}, "/src/build"},
      {"/src/build", {"/home/u/Pictures", "/home/u"}, "/home/u/Pictures"},
      {"/src/build", {"/home/u"}, "/home/u"},
      {"/src/build", {}, "/home/u"},
      {"", {"", "/home/u/Pictures", "/home/u"}, "/home/u/Pictures"},
      {"", {"", "/home/u"}, "/home/u"},
  };
  for (const Case& c : cases) {
    const DefaultFolderCandidates candidates{c.program_folder, "/home/u/Pictures", "/home/u"};
    auto writable = [&](const std::string& folder) {
      return std::find(c.writable.begin(), c.writable.end(), folder) != c.writable.end();
    };
    EXPECT_EQ(ChooseDefaultFolder(candidates, writable), c.expected) << c.program_folder;
  }
}

TEST(DefaultFolder, OnlyABuildTreesFolderIsTheProgramsOwn) {
  TempFolder root;
  root.MakeFolder("tree");
  root.MakeFile("tree/CMakeCache.txt");
  root.MakeFolder("tree/tests");
  root.MakeFolder("tree/tests/shell");
  root.MakeFolder("tree/stage");
  root.MakeFolder("tree/stage/bin");
  root.MakeFolder("usr");
  root.MakeFolder("usr/bin");
  root.MakeFolder("tree/stage/games");
  root.MakeFolder("tools");
  struct Case {
    std::string folder;  // under the scratch folder
    bool build_tree;
  };
  const std::vector<Case> cases = {
      {"tree", true},              // the programs of the build tree
      {"tree/tests/shell", true},  // a test of the build tree
      {"tree/stage/bin", false},   // cmake --install --prefix tree/stage
      {"usr/bin", false},          // the Debian package, cmake --install
      {"tools", false},            // a copy of the program
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsBuildTreeFolder(root.str() + "/" + c.folder), c.build_tree) << c.folder;
  }
  EXPECT_TRUE(IsBuildTreeFolder(root.str() + "/tree/"));
  EXPECT_FALSE(IsBuildTreeFolder("tree"));  // not a full path
  // A prefix whose programs' folder has another name.
  EXPECT_TRUE(IsBuildTreeFolder(root.str() + "/tree/stage/games"));
  EXPECT_FALSE(IsBuildTreeFolder(root.str() + "/tree/stage/games", "games"));
  EXPECT_FALSE(IsBuildTreeFolder("/usr/bin"));
}

TEST(DefaultFolder, SystemCandidatesAreTheProgramsPicturesAndHome) {
  const DefaultFolderCandidates candidates = SystemFolderCandidates();
  // The tests run from the build tree, which is writable.
  EXPECT_EQ(candidates.program_folder, QCoreApplication::applicationDirPath().toStdString());
  EXPECT_EQ(candidates.pictures_folder,
            QStandardPaths::writableLocation(QStandardPaths::PicturesLocation).toStdString());
  EXPECT_EQ(candidates.home_folder, QDir::homePath().toStdString());
  EXPECT_EQ(DefaultOutputFolder(), candidates.program_folder);
}

TEST(DefaultFolder, WritableMeansAnExistingFolder) {
  TempFolder folder;
  folder.MakeFile("file");
  EXPECT_TRUE(IsWritableFolder(folder.str()));
  EXPECT_FALSE(IsWritableFolder(folder.file("file")));
  EXPECT_FALSE(IsWritableFolder(folder.file("missing")));
  EXPECT_FALSE(IsWritableFolder(""));
}

// The real store: QSettings in the configuration folder that the test main
// moved into a temporary folder.
TEST(QtSettingsStoreFile, LivesInTheUsersConfigFolderUnderTheApplicationName) {
  const QString config_home = qEnvironmentVariable("XDG_CONFIG_HOME");
  ASSERT_FALSE(config_home.isEmpty());
  QtSettingsStore store;
  store.Write(kSettingsApplication, "tem1", "col", "5");
  const QString expected = QDir(config_home).filePath("tavrenol/tavrenol.conf");
  EXPECT_EQ(QFileInfo(store.Location(kSettingsApplication)).absoluteFilePath().toStdString(),
            expected.toStdString());
  ASSERT_TRUE(QFileInfo::exists(expected));
  QFile file(expected);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  EXPECT_TRUE(text.contains("[tem1]")) << text.constData();
  EXPECT_TRUE(text.contains("col=5")) << text.constData();
}

TEST(QtSettingsStoreFile, SevenKeysRoundTripAcrossStarts) {
  TempFolder folder;
  folder.MakeFolder("Мои картинки, 2026");
  WindowSettings written;
  written.output_folder = folder.file("Мои картинки, 2026");
  written.picture_count = "";
  written.picture_size = "0350";
  written.mobile_size = false;
  written.left_twips = 1200;
  written.top_twips = 600;
  written.open_at_end = false;
  {
    QtSettingsStore store;
    WriteShutdownSettings(store, written);
  }
  QtSettingsStore store;  // the next start
  const WindowSettings read = ReadStartupSettings(store, FixedScreenGeometry(), kDefaultFolder);
  EXPECT_EQ(read.output_folder, written.output_folder);
  EXPECT_EQ(read.picture_count, "");
  EXPECT_EQ(read.picture_size, "0350");
  EXPECT_FALSE(read.mobile_size);
  EXPECT_EQ(read.left_twips, 1200);
  EXPECT_EQ(read.top_twips, 600);
  EXPECT_FALSE(read.open_at_end);
}

TEST(QtSettingsStoreFile, AbsentKeysGiveTheDefaultAndTextsSurviveAsWritten) {
  TempFolder root;
  QtSettingsStore store(QString::fromStdString(root.str()));
  EXPECT_EQ(store.Read("tavrenol", "met", "sol", "7"), "7");
  const std::vector<std::string> texts = {"",      " 12 ", "a, b",        "\"quoted\"", "Юникод ё",
                                          "a=b;c", "#1",   "back\\slash", "[x]"};
  for (const std::string& text : texts) {
    store.Write("tavrenol", "tem1", "col", text);
    EXPECT_EQ(QtSettingsStore(QString::fromStdString(root.str()))
                  .Read("tavrenol", "tem1", "col", "<absent>"),
              text);
  }
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(root.str()) + "/tavrenol/tavrenol.conf"));
}

// A named pipe where the file should be (as a hung network home would, it
// never answers a read): the store is not read, gives the defaults, and
// leaves the pipe as it is. A store still reading after ten seconds fails
// the test, and is then let go by opening the pipe's other end.
TEST(QtSettingsStoreFile, APipeInPlaceOfTheFileIsNeitherReadNorReplaced) {
  for (const bool users_own : {true, false}) {
    TempFolder root;
    const QString config_home = qEnvironmentVariable("XDG_CONFIG_HOME");
    const QString folder = users_own ? config_home : QString::fromStdString(root.str());
    ASSERT_TRUE(QDir().mkpath(folder + "/tavrenol"));
    const QByteArray pipe_path = QFile::encodeName(folder + "/tavrenol/tavrenol.conf");
    QFile::remove(QString::fromLocal8Bit(pipe_path));
    ASSERT_EQ(mkfifo(pipe_path.constData(), 0600), 0);
    auto read = std::async(std::launch::async, [&] {
      std::unique_ptr<QtSettingsStore> store =
          users_own ? std::make_unique<QtSettingsStore>()
                    : std::make_unique<QtSettingsStore>(QString::fromStdString(root.str()));
      std::string value = store->Read(kSettingsApplication, "tem1", "col", "<default>");
      store->Write(kSettingsApplication, "tem1", "col", "5");
      return value;
    });
    if (read.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      ADD_FAILURE() << "the store is still reading the pipe";
      close(open(pipe_path.constData(), O_WRONLY));
    }
    EXPECT_EQ(read.get(), "<default>");
    struct stat after {};
    ASSERT_EQ(stat(pipe_path.constData(), &after), 0);
    EXPECT_TRUE(S_ISFIFO(after.st_mode));
    unlink(pipe_path.constData());
  }
}

TEST(QtScreens, ReportTheScreensOfTheApplication) {
  QtScreenGeometry screens;
  ASSERT_FALSE(screens.AvailableAreas().empty());
  EXPECT_FALSE(screens.PrimaryArea().isEmpty());
  EXPECT_GT(screens.LogicalDpi(), 0);
}

}  // namespace
}  // namespace zorella
