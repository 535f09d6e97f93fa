#include "shell/services/preview_page.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <cstring>
#include <string>

#include "support/case_names.h"
#include "support/private_mounts.h"
#include "support/shell_doubles.h"
#include "support/temp_folder.h"

namespace zorella {
namespace {

using test_support::LabelName;
using test_support::RecordingMessageBoxes;
using test_support::RecordingOpener;
using test_support::TempFolder;

// Windows-1251 for ASCII and the Russian letters, worked out from the code
// page's layout (А..Я at 0xC0, а..я at 0xE0, Ё 0xA8, ё 0xB8) so that the
// expected bytes do not come from the codec under test.
QByteArray Cp1251(const QString& text) {
  QByteArray bytes;
  for (char32_t c : text.toUcs4()) {
    if (c < 0x80) {
      bytes += static_cast<char>(c);
    } else if (c >= U'А' && c <= U'я') {
      bytes += static_cast<char>(0xC0 + (c - U'А'));
    } else if (c == U'Ё') {
      bytes += static_cast<char>(0xA8);
    } else if (c == U'ё') {
      bytes += static_cast<char>(0xB8);
    } else {
      ADD_FAILURE() << "no oracle for U+" << std::hex << static_cast<unsigned>(c);
    }
  }
  return bytes;
}

QByteArray Page(const QString& title_path, const QString& background_path) {
  return Cp1251(
      "<html>\r\n"
      "<head>\r\n"
      " <title>Просмотр фонового рисунка  \"" +
      title_path +
      "\"</title>\r\n"
      "</head>\r\n"
      "<body background=\"" +
      background_path +
      "\">\r\n"
      "<marquee scrollAmount=2 scrollDelay=50><font color=\"#ffffff\" face=\"Comic Sans Ms\" "
      "style=\"FONT-SIZE: 25 \"><strong>===== http://www.example.org/zorella/ =====</marquee>\r\n"
      "</body>\r\n"
      "</html>\r\n");
}

class PreviewPage : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QStringEncoder("windows-1251").isValid()) << "no Windows-1251 codec";
  }
};

struct PageCase {
  const char* label;
  const char* path;
  const char* in_title;       // the path as line 3 holds it
  const char* in_background;  // the path as line 5 holds it
};

class PreviewPageBytesTable : public PreviewPage, public ::testing::WithParamInterface<PageCase> {};

TEST_P(PreviewPageBytesTable, HoldsThePathSoThatItCannotBreakThePage) {
  const PageCase& c = GetParam();
  const QByteArray bytes = PreviewPageBytes(QString::fromUtf8(c.path));
  const QByteArray expected =
      Page(QString::fromUtf8(c.in_title), QString::fromUtf8(c.in_background));
  EXPECT_EQ(bytes, expected) << c.label << "\n" << bytes.toHex(' ').constData();
  EXPECT_EQ(bytes.count("\r\n"), 8) << c.label;
  EXPECT_EQ(bytes.count('\n'), 8) << c.label;
  EXPECT_TRUE(bytes.endsWith("</html>\r\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, PreviewPageBytesTable,
    ::testing::Values(PageCase{"plain", "/home/u/pics/Phone_1.GIF", "/home/u/pics/Phone_1.GIF",
                               "/home/u/pics/Phone_1.GIF"},
                      PageCase{"spaces", "/home/u/my  pics/Phone 1.GIF",
                               "/home/u/my  pics/Phone 1.GIF", "/home/u/my  pics/Phone 1.GIF"},
                      PageCase{"Cyrillic", "/home/u/Мои картинки/Ёлка ё/Phone_1.GIF",
                               "/home/u/Мои картинки/Ёлка ё/Phone_1.GIF",
                               "/home/u/Мои картинки/Ёлка ё/Phone_1.GIF"},
                      PageCase{"quote and ampersand", "/tmp/a\"b&c/<x>.GIF",
                               "/tmp/a&quot;b&amp;c/&lt;x&gt;.GIF",
                               "/tmp/a&quot;b&amp;c/&lt;x&gt;.GIF"},
                      PageCase{"address syntax", "/tmp/50% #1?/Phone_1.GIF",
                               "/tmp/50% #1?/Phone_1.GIF", "/tmp/50%25 %231%3F/Phone_1.GIF"},
                      PageCase{"an entity already in the path", "/tmp/&#65;/a.gif",
                               "/tmp/&amp;#65;/a.gif", "/tmp/&amp;%2365;/a.gif"},
                      PageCase{"outside Windows-1251", "/tmp/日本 ü α 😀/a.gif",
                               "/tmp/&#26085;&#26412; &#252; &#945; &#128512;/a.gif",
                               "/tmp/&#26085;&#26412; &#252; &#945; &#128512;/a.gif"},
                      PageCase{"a line break in a name", "/tmp/a\nb\r.gif", "/tmp/a&#10;b&#13;.gif",
                               "/tmp/a%0Ab%0D.gif"}),
    LabelName<PageCase>);

TEST_F(PreviewPage, CharactersOfTheCodePageOutsideRussianStayOneByte) {
  // The euro sign and the guillemets are in Windows-1251 (0x88, 0xAB, 0xBB).
  const QByteArray bytes = PreviewPageBytes(QString::fromUtf8("/tmp/€«»/a.gif"));
  EXPECT_TRUE(bytes.contains("/tmp/\x88\xAB\xBB/a.gif")) << bytes.toHex(' ').constData();
  EXPECT_EQ(QString(QStringDecoder("windows-1251").decode(bytes)).count(QString::fromUtf8("€«»")),
            2);
}

TEST_F(PreviewPage, IsWrittenIntoTheWorkingFolderAndOpenedByAbsolutePath) {
  TempFolder work;
  RecordingOpener opener;
  RecordingMessageBoxes boxes;
  const std::string picture = "/home/u/Мои картинки/Phone_1.GIF";
  EXPECT_TRUE(WritePreviewPage(picture, work.str(), opener, boxes));
  const std::string page = work.file("prosmotr.html");
  QFile file(QString::fromStdString(page));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), PreviewPageBytes(QString::fromStdString(picture)));
  EXPECT_EQ(opener.files, std::vector<std::string>{page});
  EXPECT_TRUE(opener.addresses.empty());
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(PreviewPage, TheSecondRunReplacesThePage) {
  TempFolder work;
  RecordingOpener opener;
  RecordingMessageBoxes boxes;
  WritePreviewPage("/pics/a-much-longer-first-name/Phone_1.GIF", work.str(), opener, boxes);
  WritePreviewPage("/pics/Phone_2.GIF", work.str(), opener, boxes);
  QFile file(QString::fromStdString(work.str()) + "/prosmotr.html");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), PreviewPageBytes("/pics/Phone_2.GIF"));
  EXPECT_EQ(QDir(QString::fromStdString(work.str())).entryList(QDir::Files | QDir::Hidden),
            QStringList{"prosmotr.html"});
  EXPECT_EQ(opener.files.size(), 2u);
}

TEST_F(PreviewPage, AWorkingFolderThatCannotBeWrittenSaysSoAndOpensNothing) {
  TempFolder work;
  work.MakeFile("plain-file");
  work.MakeFolder("taken/prosmotr.html");  // a folder where the page should go
  for (const std::string& folder :
       {work.file("plain-file/sub"), work.file("missing/folder"), work.file("taken")}) {
    RecordingOpener opener;
    RecordingMessageBoxes boxes;
    EXPECT_FALSE(WritePreviewPage("/pics/Phone_1.GIF", folder, opener, boxes)) << folder;
    EXPECT_TRUE(opener.files.empty()) << folder;
    ASSERT_EQ(boxes.boxes.size(), 1u) << folder;
    EXPECT_EQ(boxes.boxes[0].title, "Ошибка");
    EXPECT_EQ(boxes.boxes[0].icon, MessageIcon::kExclamation);
    EXPECT_EQ(boxes.boxes[0].text, "Не удалось записать страницу просмотра :\r\n" + folder +
                                       "/prosmotr.html.\r\nФайл картинки сохранён.");
  }
}

TEST_F(PreviewPage, AReadOnlyWorkingFolderSaysSo) {
  TempFolder work;
  // Root writes through the permission bits: only a read-only mount, in a
  // mount namespace of this process's own, stops it.
  const bool as_root = ::geteuid() == 0;
  if (as_root) {
    if (!test_support::PrivateMounts()) {
      GTEST_SKIP() << "SKIPPED: cannot make a private mount namespace here";
    }
    if (const int error = test_support::BindReadOnly(work.str()); error != 0) {
      GTEST_SKIP() << "SKIPPED: cannot make a read-only bind mount here: " << std::strerror(error);
    }
  } else {
    QFile::setPermissions(QString::fromStdString(work.str()), QFile::ReadOwner | QFile::ExeOwner);
  }
  RecordingOpener opener;
  RecordingMessageBoxes boxes;
  EXPECT_FALSE(WritePreviewPage("/pics/Phone_1.GIF", work.str(), opener, boxes));
  EXPECT_EQ(boxes.boxes.size(), 1u);
  EXPECT_TRUE(opener.files.empty());
  if (as_root) {
    test_support::Unmount(work.str());
  } else {
    QFile::setPermissions(QString::fromStdString(work.str()),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
}

}  // namespace
}  // namespace zorella
