#include "shell/services/output_naming.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/next_free_name.h"
#include "support/case_names.h"
#include "support/file_search_double.h"
#include "support/shell_doubles.h"
#include "support/temp_folder.h"

namespace zorella {
namespace {

using test_support::LabelName;
using test_support::ScriptedDrives;
using test_support::ScriptedFileSearch;
using test_support::TempFolder;

// Every double writes what happens to it into one shared log, so that the
// order of nested handlers can be checked.
using Log = std::vector<std::string>;

class FakeDriveList final : public DriveList {
 public:
  FakeDriveList(Log& log, std::vector<std::string> drives) : log_(log), drives_(drives) {}
  std::string SelectedDrive() const override { return selected; }
  void SelectDriveOf(const std::string& path) override {
    const std::string drive = DriveOfPath(path, drives_);
    if (drive == selected) return;
    selected = drive;
    log_.push_back("Drive1=" + drive);
    if (on_change) on_change();
  }
  // The user picks a drive.
  void Choose(const std::string& drive) {
    selected = drive;
    log_.push_back("Drive1=" + drive);
    if (on_change) on_change();
  }

  std::string selected;
  std::function<void()> on_change;

 private:
  Log& log_;
  std::vector<std::string> drives_;
};

class FakeFolderList final : public FolderList {
 public:
  explicit FakeFolderList(Log& log) : log_(log) {}
  std::string Path() const override { return path; }
  bool SetPath(const std::string& new_path) override {
    if (refused.count(new_path) != 0) {
      log_.push_back("Dir1 refused " + new_path);
      return false;
    }
    if (new_path == path) return true;
    path = new_path;
    log_.push_back("Dir1=" + new_path);
    if (on_change) on_change();
    return true;
  }

  std::string path;
  std::set<std::string> refused;
  std::function<void()> on_change;

 private:
  Log& log_;
};

class FakeFileList final : public FileList {
 public:
  explicit FakeFileList(Log& log) : log_(log) {}
  void SetFolder(const std::string& new_folder) override {
    folder = new_folder;
    log_.push_back("File1=" + new_folder);
    if (relisting_drops_selection) selected.clear();
  }
  std::string SelectedName() const override { return selected; }

  std::string folder;
  std::string selected;
  bool relisting_drops_selection = false;

 private:
  Log& log_;
};

class FakePathField final : public PathField {
 public:
  explicit FakePathField(Log& log) : log_(log) {}
  std::string Text() const override { return text; }
  void SetText(const std::string& new_text) override {
    text = new_text;
    log_.push_back("Text3=" + new_text);
  }
  std::string text;

 private:
  Log& log_;
};

// The window: lists wired to the naming handlers as the real window wires
// its signals.
class NamingWindow {
 public:
  explicit NamingWindow(const FileSearch& search)
      : drives(log, {"/", "/media/cd", "/media/usb"}),
        folders(log),
        files(log),
        path_field(log),
        naming(drives, folders, files, path_field, search, access) {
    drives.on_change = [this] {
      log.push_back("Drive1_Change");
      naming.Drive1_Change();
      log.push_back("Drive1_Change end");
    };
    folders.on_change = [this] {
      log.push_back("Dir1_Change");
      naming.Dir1_Change();
      log.push_back("Dir1_Change end");
    };
  }

  // The start-up's part of the naming.
  void Start(const std::string& folder) {
    naming.RestoreOutputFolder(folder);
    naming.NextFreeName();
    log.clear();
  }

  Log log;
  FakeDriveList drives;
  FakeFolderList folders;
  FakeFileList files;
  FakePathField path_field;
  ScriptedDrives access;
  OutputNaming naming;
};

TEST(OutputNaming, StartUpRestoresTheListsAndProposesTheFirstFreeName) {
  ScriptedFileSearch search;
  search.present = {"/home/u/pics/Phone_1.GIF"};
  NamingWindow w(search);
  w.naming.RestoreOutputFolder("/home/u/pics");
  // The drive "/" is selected first, which moves the folder list to its root;
  // then the folder list is set to the stored folder.
  EXPECT_EQ(w.log,
            (Log{"Drive1=/", "Drive1_Change", "Dir1=/", "Dir1_Change", "File1=/", "Text3=/",
                 "Text3=/Phone_1.GIF", "Dir1_Change end", "File1=/", "Text3=/",
                 "Text3=/Phone_1.GIF", "Drive1_Change end", "Dir1=/home/u/pics", "Dir1_Change",
                 "File1=/home/u/pics", "Text3=/home/u/pics", "Text3=/home/u/pics/Phone_2.GIF",
                 "Dir1_Change end", "File1=/home/u/pics"}));
  EXPECT_EQ(w.naming.output_folder(), "/home/u/pics");
  w.naming.NextFreeName();
  EXPECT_EQ(w.path_field.text, "/home/u/pics/Phone_2.GIF");
  EXPECT_EQ(w.naming.proposed_path(), "/home/u/pics/Phone_2.GIF");
  EXPECT_EQ(w.naming.file_number(), 2);
  EXPECT_EQ(w.drives.selected, "/");
  EXPECT_EQ(w.folders.path, "/home/u/pics");
  EXPECT_EQ(w.files.folder, "/home/u/pics");
  EXPECT_EQ(w.naming.clicked_file(), "");
}

TEST(OutputNaming, FolderChangeFollowsTheFolderListAndProposesAgain) {
  ScriptedFileSearch search;
  NamingWindow w(search);
  w.Start("/home/u/pics");
  w.path_field.text = "/typed/by/the/user.gif";
  w.folders.SetPath("/home/u/other");
  EXPECT_EQ(w.log,
            (Log{"Dir1=/home/u/other", "Dir1_Change", "File1=/home/u/other", "Text3=/home/u/other",
                 "Text3=/home/u/other/Phone_1.GIF", "Dir1_Change end"}));
  EXPECT_EQ(w.naming.output_folder(), "/home/u/other");
  EXPECT_EQ(w.naming.file_number(), 1);
}

TEST(OutputNaming, DriveChangeRunsTheFolderChangeInsideItsFirstStep) {
  ScriptedFileSearch search;
  search.present = {"/media/usb/Phone_1.GIF"};
  NamingWindow w(search);
  w.Start("/home/u/pics");
  w.drives.Choose("/media/usb");
  EXPECT_EQ(w.log, (Log{"Drive1=/media/usb", "Drive1_Change", "Dir1=/media/usb", "Dir1_Change",
                        "File1=/media/usb", "Text3=/media/usb", "Text3=/media/usb/Phone_2.GIF",
                        "Dir1_Change end", "File1=/media/usb", "Text3=/media/usb",
                        "Text3=/media/usb/Phone_2.GIF", "Drive1_Change end"}));
  EXPECT_EQ(w.naming.output_folder(), "/media/usb");
  EXPECT_EQ(w.naming.proposed_path(), "/media/usb/Phone_2.GIF");
}

struct RefusedDriveCase {
  const char* label;
  bool not_ready;          // the volume reports not ready
  bool folder_list_fails;  // the folder list cannot show its root
};

class RefusedDrive : public ::testing::TestWithParam<RefusedDriveCase> {};

TEST_P(RefusedDrive, ChangesNothingButTheDriveListUntilAFileIsClicked) {
  ScriptedFileSearch search;
  search.present = {"/home/u/pics/Phone_1.GIF"};
  NamingWindow w(search);
  w.Start("/home/u/pics");
  if (GetParam().not_ready) w.access.not_ready.insert("/media/cd");
  if (GetParam().folder_list_fails) w.folders.refused.insert("/media/cd");
  w.path_field.text = "/home/u/pics/mine.gif";  // typed by the user

  w.drives.Choose("/media/cd");
  EXPECT_EQ(w.drives.selected, "/media/cd");
  EXPECT_EQ(w.folders.path, "/home/u/pics");
  EXPECT_EQ(w.files.folder, "/home/u/pics");
  EXPECT_EQ(w.naming.output_folder(), "/home/u/pics");
  EXPECT_EQ(w.path_field.text, "/home/u/pics/mine.gif");
  EXPECT_EQ(w.naming.proposed_path(), "/home/u/pics/Phone_2.GIF");

  // The click brings the drive list back; its change handler moves the
  // folder list to the drive's root, and the click then sets it back.
  w.log.clear();
  w.files.selected = "Phone_1.GIF";
  w.naming.File1_Click();
  EXPECT_EQ(w.log,
            (Log{"Drive1=/", "Drive1_Change", "Dir1=/", "Dir1_Change", "File1=/", "Text3=/",
                 "Text3=/Phone_1.GIF", "Dir1_Change end", "File1=/", "Text3=/",
                 "Text3=/Phone_1.GIF", "Drive1_Change end", "Dir1=/home/u/pics", "Dir1_Change",
                 "File1=/home/u/pics", "Text3=/home/u/pics", "Text3=/home/u/pics/Phone_2.GIF",
                 "Dir1_Change end", "File1=/home/u/pics"}));
  EXPECT_EQ(w.drives.selected, "/");
  EXPECT_EQ(w.folders.path, "/home/u/pics");
  EXPECT_EQ(w.naming.output_folder(), "/home/u/pics");
  EXPECT_EQ(w.naming.clicked_file(), "/home/u/pics/Phone_1.GIF");
}

INSTANTIATE_TEST_SUITE_P(Table, RefusedDrive,
                         ::testing::Values(RefusedDriveCase{"no medium", true, false},
                                           RefusedDriveCase{"cannot be listed", false, true}),
                         LabelName<RefusedDriveCase>);

TEST(OutputNaming, ClickWithTheListsInPlaceRunsNoHandlerAndKeepsTheTypedPath) {
  ScriptedFileSearch search;
  NamingWindow w(search);
  w.Start("/media/usb/pics");
  w.path_field.text = "/media/usb/pics/mine.gif";
  w.files.selected = "a.gif";
  w.naming.File1_Click();
  EXPECT_EQ(w.log, (Log{"File1=/media/usb/pics"}));
  EXPECT_EQ(w.path_field.text, "/media/usb/pics/mine.gif");
  EXPECT_EQ(w.naming.clicked_file(), "/media/usb/pics/a.gif");
}

TEST(OutputNaming, ClickRemembersTheFileSelectedWhenItCame) {
  ScriptedFileSearch search;
  NamingWindow w(search);
  w.Start("/home/u/pics");
  w.files.relisting_drops_selection = true;
  w.files.selected = "b.GIF.bak";
  w.naming.File1_Click();
  EXPECT_EQ(w.naming.clicked_file(), "/home/u/pics/b.GIF.bak");
}

TEST(OutputNaming, ClickInTheRootJoinsWithoutADoubleSeparator) {
  ScriptedFileSearch search;
  NamingWindow w(search);
  w.Start("/");
  w.files.selected = "a.gif";
  w.naming.File1_Click();
  EXPECT_EQ(w.naming.clicked_file(), "/a.gif");
  EXPECT_EQ(w.naming.proposed_path(), "/Phone_1.GIF");
}

TEST(OutputNaming, TheEndOfARunRelistsTheFolderListsPath) {
  ScriptedFileSearch search;
  NamingWindow w(search);
  w.Start("/home/u/pics");
  w.naming.RefreshFileList();
  EXPECT_EQ(w.log, (Log{"File1=/home/u/pics"}));
}

// The naming table on a real folder through the real file search.
struct DiskCase {
  const char* label;
  std::vector<const char*> files;
  std::vector<const char*> folders;
  int expected;
};

class NamingOnDisk : public ::testing::TestWithParam<DiskCase> {};

TEST_P(NamingOnDisk, ProposesTheLowestFreeNumber) {
  const DiskCase& c = GetParam();
  TempFolder disk;
  disk.MakeFolder("pics");
  for (const char* name : c.files) disk.MakeFile(std::string("pics/") + name);
  for (const char* name : c.folders) disk.MakeFolder(std::string("pics/") + name);
  PosixFileSearch search;
  NamingWindow w(search);
  w.folders.SetPath(disk.file("pics"));
  const std::string expected = disk.file("pics") + "/Phone_" + std::to_string(c.expected) + ".GIF";
  EXPECT_EQ(w.path_field.text, expected) << c.label;
  EXPECT_EQ(w.naming.file_number(), c.expected) << c.label;
  EXPECT_EQ(w.naming.output_folder(), disk.file("pics"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, NamingOnDisk,
    ::testing::Values(
        DiskCase{"empty", {}, {}, 1}, DiskCase{"1 and 2", {"Phone_1.GIF", "Phone_2.GIF"}, {}, 3},
        DiskCase{"only 2", {"Phone_2.GIF"}, {}, 1},
        DiskCase{"1 and 3", {"Phone_1.GIF", "Phone_3.GIF"}, {}, 2},
        DiskCase{"not the same names", {"Phone_01.GIF", "Phone_1", "Phone_1.GIF.bak"}, {}, 1},
        DiskCase{"a folder takes its number", {}, {"Phone_1.GIF"}, 2}),
    LabelName<DiskCase>);

TEST(NamingOnDisk, AfterARunTheNextNumberIsProposed) {
  TempFolder disk;
  for (const char* name : {"Phone_1.GIF", "Phone_2.GIF", "Phone_3.GIF"}) disk.MakeFile(name);
  PosixFileSearch search;
  NamingWindow w(search);
  w.folders.SetPath(disk.str());
  EXPECT_EQ(w.naming.file_number(), 4);
  disk.MakeFile("Phone_4.GIF");  // the run wrote the proposal
  w.naming.RefreshFileList();
  w.naming.NextFreeName();
  EXPECT_EQ(w.path_field.text, disk.str() + "/Phone_5.GIF");
}

struct PatternCase {
  const char* label;
  const char* name;
  bool listed;
};

class PicturePattern : public ::testing::TestWithParam<PatternCase> {};
TEST_P(PicturePattern, MatchesGifIgnoringCase) {
  EXPECT_EQ(MatchesPicturePattern(QString::fromUtf8(GetParam().name)), GetParam().listed)
      << GetParam().name;
}
INSTANTIATE_TEST_SUITE_P(Table, PicturePattern,
                         ::testing::Values(PatternCase{"lower case", "a.gif", true},
                                           PatternCase{"more after the extension", "b.GIF.bak",
                                                       true},
                                           PatternCase{"a proposal", "Phone_1.GIF", true},
                                           PatternCase{"mixed case", "c.Gif", true},
                                           PatternCase{"only the extension", ".gif", true},
                                           PatternCase{"longer extension", "x.gifs", true},
                                           PatternCase{"Cyrillic name", "Картинка.gif", true},
                                           PatternCase{"another extension", "x.png", false},
                                           PatternCase{"no point", "gif", false},
                                           PatternCase{"shorter extension", "a.gi", false},
                                           PatternCase{"underscore for the point", "a_gif", false},
                                           PatternCase{"empty", "", false}),
                         LabelName<PatternCase>);

TEST(PictureFiles, ListsOrdinaryVisibleFilesMatchingThePattern) {
  TempFolder disk;
  for (const char* name : {"a.gif", "B.GIF.bak", "c.png", ".hidden.gif", "Phone_2.GIF"}) {
    disk.MakeFile(name);
  }
  disk.MakeFolder("folder.gif");
  EXPECT_EQ(PictureFilesIn(QString::fromStdString(disk.str())),
            (QStringList{"a.gif", "B.GIF.bak", "Phone_2.GIF"}));
  EXPECT_TRUE(PictureFilesIn(QString::fromStdString(disk.str()) + "/missing").isEmpty());
}

TEST(Drives, DriveOfAPathIsTheLongestRootAboveIt) {
  const std::vector<std::string> drives = {"/", "/media/usb", "/media/usb2", "/mnt/x/"};
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/home/u", "/"},
      {"/", "/"},
      {"/media/usb", "/media/usb"},
      {"/media/usb/pics/a", "/media/usb"},
      {"/media/usb2/a", "/media/usb2"},
      {"/media/usbx/a", "/"},
      {"/mnt/x/a", "/mnt/x/"},
      {"relative/path", ""},
      {"", ""},
  };
  for (const auto& [path, drive] : cases) EXPECT_EQ(DriveOfPath(path, drives), drive) << path;
}

TEST(Drives, TheMountedVolumesHoldTheRoot) {
  const std::vector<std::string> drives = MountedDrives();
  ASSERT_FALSE(drives.empty());
  EXPECT_TRUE(std::is_sorted(drives.begin(), drives.end()));
  TempFolder disk;
  EXPECT_FALSE(DriveOfPath(disk.str(), drives).empty());
}

TEST(Drives, RealAccessOpensAListableRootAndRefusesAMissingOne) {
  QtDriveAccess access;
  EXPECT_TRUE(access.CanOpen("/"));
  EXPECT_FALSE(access.CanOpen("/no-such-volume-zorella"));
  EXPECT_FALSE(access.CanOpen(""));
}

}  // namespace
}  // namespace zorella
