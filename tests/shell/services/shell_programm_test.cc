#include "shell/services/shell_programm.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QDir>
#include <QObject>
#include <QUrl>
#include <string>
#include <vector>

#include "shared/project_info.h"
#include "shell/services/qt_opener.h"
#include "support/shell_doubles.h"

namespace zorella {
namespace {

using test_support::RecordingOpener;

struct TargetCase {
  std::string target;
  bool address;          // opened as an address, else as a file
  std::string expected;  // what reaches the opener
};

TEST(ShellProgramm, OpensAddressesAsTheyAreAndFilesByAbsolutePath) {
  const std::string cwd = QDir::currentPath().toStdString();
  const std::vector<TargetCase> cases = {
      {"http://www.example.org/zorella/", true, "http://www.example.org/zorella/"},
      {"mailto:zorella@example.org", true, "mailto:zorella@example.org"},
      {"/home/u/Мои картинки/Phone_1.GIF", false, "/home/u/Мои картинки/Phone_1.GIF"},
      {"prosmotr.html", false, cwd + "/prosmotr.html"},
      {"C:pics", false, cwd + "/C:pics"},  // one letter before the colon is no scheme
      {"a b:c", false, cwd + "/a b:c"},
  };
  for (const TargetCase& c : cases) {
    RecordingOpener opener;
    EXPECT_TRUE(ShellProgramm(opener, c.target));
    if (c.address) {
      EXPECT_EQ(opener.addresses, std::vector<std::string>{c.expected}) << c.target;
      EXPECT_TRUE(opener.files.empty()) << c.target;
    } else {
      EXPECT_EQ(opener.files, std::vector<std::string>{c.expected}) << c.target;
      EXPECT_TRUE(opener.addresses.empty()) << c.target;
    }
  }
}

TEST(ShellProgramm, ReportsWhetherTheOpenerCouldStart) {
  RecordingOpener opener;
  opener.result = false;
  EXPECT_FALSE(ShellProgramm(opener, WebSiteTarget()));
  EXPECT_FALSE(ShellProgramm(opener, "/tmp/a.gif"));
  RecordingOpener nothing;
  EXPECT_FALSE(ShellProgramm(nothing, ""));
  EXPECT_TRUE(nothing.files.empty() && nothing.addresses.empty());
}

TEST(ContactLabels, OpenTheWebAddressAndANewMail) {
  EXPECT_EQ(WebSiteTarget(), std::string(kWebAddress));
  EXPECT_EQ(MailTarget(), "mailto:" + std::string(kMailAddress));
  RecordingOpener opener;
  ShellProgramm(opener, WebSiteTarget());
  ShellProgramm(opener, MailTarget());
  EXPECT_EQ(opener.addresses, (std::vector<std::string>{"http://www.example.org/zorella/",
                                                        "mailto:zorella@example.org"}));
}

TEST(FileListDoubleClick, OpensTheClickedFileOnlyAfterAClick) {
  RecordingOpener opener;
  EXPECT_FALSE(OpenClickedFile(opener, ""));
  EXPECT_TRUE(opener.files.empty());
  EXPECT_TRUE(OpenClickedFile(opener, "/home/u/pics/a b.gif"));
  EXPECT_EQ(opener.files, std::vector<std::string>{"/home/u/pics/a b.gif"});
}

// Catches what QDesktopServices would hand to the desktop.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  std::vector<QUrl> urls;
 public slots:
  void Open(const QUrl& url) { urls.push_back(url); }
};

class QtOpenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* scheme : {"file", "http", "mailto"}) {
      QDesktopServices::setUrlHandler(scheme, &catcher_, "Open");
    }
  }
  void TearDown() override {
    for (const char* scheme : {"file", "http", "mailto"}) {
      QDesktopServices::unsetUrlHandler(scheme);
    }
  }
  UrlCatcher catcher_;
};

TEST_F(QtOpenerTest, FilesGoAsLocalFileUrlsOfTheirAbsolutePath) {
  QtOpener opener;
  EXPECT_TRUE(opener.OpenFile("/home/u/Мои картинки/#1 50%.gif"));
  EXPECT_TRUE(opener.OpenFile("prosmotr.html"));
  ASSERT_EQ(catcher_.urls.size(), 2u);
  EXPECT_EQ(catcher_.urls[0], QUrl::fromLocalFile("/home/u/Мои картинки/#1 50%.gif"));
  EXPECT_EQ(catcher_.urls[0].toLocalFile(), "/home/u/Мои картинки/#1 50%.gif");
  EXPECT_EQ(catcher_.urls[1],
            QUrl::fromLocalFile(QDir::current().absoluteFilePath("prosmotr.html")));
}

TEST_F(QtOpenerTest, AddressesGoAsTheyAre) {
  QtOpener opener;
  EXPECT_TRUE(opener.OpenAddress(WebSiteTarget()));
  EXPECT_TRUE(opener.OpenAddress(MailTarget()));
  EXPECT_FALSE(opener.OpenAddress("not an address"));
  ASSERT_EQ(catcher_.urls.size(), 2u);
  EXPECT_EQ(catcher_.urls[0].toString(), "http://www.example.org/zorella/");
  EXPECT_EQ(catcher_.urls[1].toString(), "mailto:zorella@example.org");
}

}  // namespace
}  // namespace zorella

#include "shell_programm_test.moc"
