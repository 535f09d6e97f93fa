// The preview page in a real browser: headless Chromium takes a screenshot
// of the page, which must show the picture's colours, not a blank page.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QUrl>
#include <cstdlib>
#include <string>

#include "shell/services/preview_page.h"
#include "support/case_names.h"
#include "support/shell_doubles.h"
#include "support/temp_folder.h"

namespace zorella {
namespace {

using test_support::LabelName;
using test_support::RecordingMessageBoxes;
using test_support::RecordingOpener;
using test_support::TempFolder;

const QColor kFirst(200, 30, 90);
const QColor kSecond(30, 160, 200);
constexpr int kSide = 8;

// An 8 x 8 picture of 4 x 4 blocks in the two colours, written by giflib.
bool WriteCheckerGif(const QString& path) {
  int error = 0;
  GifFileType* gif = EGifOpenFileName(QFile::encodeName(path).constData(), false, &error);
  if (gif == nullptr) return false;
  GifColorType colours[2] = {
      {static_cast<GifByteType>(kFirst.red()), static_cast<GifByteType>(kFirst.green()),
       static_cast<GifByteType>(kFirst.blue())},
      {static_cast<GifByteType>(kSecond.red()), static_cast<GifByteType>(kSecond.green()),
       static_cast<GifByteType>(kSecond.blue())}};
  ColorMapObject* map = GifMakeMapObject(2, colours);
  bool ok = map != nullptr && EGifPutScreenDesc(gif, kSide, kSide, 1, 0, map) == GIF_OK &&
            EGifPutImageDesc(gif, 0, 0, kSide, kSide, false, nullptr) == GIF_OK;
  for (int y = 0; ok && y < kSide; ++y) {
    GifPixelType line[kSide];
    for (int x = 0; x < kSide; ++x) line[x] = static_cast<GifPixelType>((x / 4 + y / 4) % 2);
    ok = EGifPutLine(gif, line, kSide) == GIF_OK;
  }
  GifFreeMapObject(map);
  return EGifCloseFile(gif, &error) == GIF_OK && ok;
}

bool Near(QRgb pixel, const QColor& colour) {
  return std::abs(qRed(pixel) - colour.red()) <= 8 &&
         std::abs(qGreen(pixel) - colour.green()) <= 8 &&
         std::abs(qBlue(pixel) - colour.blue()) <= 8;
}

struct Share {
  double first = 0;
  double second = 0;
};

// The share of the lower half's pixels (below the scrolling text) in each of
// the picture's colours.
Share ColourShare(const QImage& shot) {
  int first = 0;
  int second = 0;
  int all = 0;
  for (int y = shot.height() / 2; y < shot.height(); ++y) {
    for (int x = 0; x < shot.width(); ++x) {
      const QRgb pixel = shot.pixel(x, y);
      first += Near(pixel, kFirst);
      second += Near(pixel, kSecond);
      ++all;
    }
  }
  return all == 0 ? Share{} : Share{double(first) / all, double(second) / all};
}

class PreviewInBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QStringEncoder("windows-1251").isValid());
    chromium_ = QStandardPaths::findExecutable("chromium");
    if (chromium_.isEmpty()) GTEST_SKIP() << "chromium is not installed; the page was not shown";
  }

  // Writes the page for `picture` into the test folder's root, has Chromium
  // take a screenshot of it and returns the screenshot.
  QImage Screenshot(const QString& picture) {
    RecordingOpener opener;
    RecordingMessageBoxes boxes;
    EXPECT_TRUE(WritePreviewPage(picture.toStdString(), work_.str(), opener, boxes));
    EXPECT_EQ(opener.files.size(), 1u);
    if (opener.files.empty()) return {};
    const QString page = QString::fromStdString(opener.files[0]);
    const QString shot = QString::fromStdString(work_.str()) + "/shot.png";
    QFile::remove(shot);

    QStringList arguments = {"--headless",
                             "--disable-gpu",
                             "--no-first-run",
                             "--disable-background-networking",
                             "--disable-component-update",
                             "--disable-sync",
                             "--hide-scrollbars",
                             "--force-device-scale-factor=1",
                             "--user-data-dir=" + QString::fromStdString(work_.str()) + "/profile",
                             "--window-size=320,240",
                             "--screenshot=" + shot};
    if (::geteuid() == 0) arguments.push_back("--no-sandbox");
    arguments.push_back(QUrl::fromLocalFile(page).toString());
    QProcess browser;
    browser.start(chromium_, arguments);
    EXPECT_TRUE(browser.waitForStarted(30000)) << browser.errorString().toStdString();
    if (!browser.waitForFinished(120000)) {
      browser.kill();
      browser.waitForFinished();
      ADD_FAILURE() << "chromium did not finish";
    }
    QImage image(shot);
    EXPECT_FALSE(image.isNull()) << "no screenshot; chromium said:\n"
                                 << browser.readAllStandardError().toStdString();
    return image;
  }

  TempFolder work_;
  QString chromium_;
};

struct FolderCase {
  const char* label;
  const char* folder;
};

class PreviewInBrowserTable : public PreviewInBrowser,
                              public ::testing::WithParamInterface<FolderCase> {};

TEST_P(PreviewInBrowserTable, ShowsThePictureAsTheBackground) {
  const QString folder = QString::fromUtf8(GetParam().folder);
  work_.MakeFolder(folder.toStdString());
  const QString picture = QString::fromStdString(work_.str()) + "/" + folder + "/Phone_1.GIF";
  ASSERT_TRUE(WriteCheckerGif(picture));
  const QImage shot = Screenshot(picture);
  ASSERT_FALSE(shot.isNull());
  const Share share = ColourShare(shot);
  EXPECT_GT(share.first + share.second, 0.9) << "the page does not show the picture";
  EXPECT_GT(share.first, 0.3);
  EXPECT_GT(share.second, 0.3);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PreviewInBrowserTable,
    ::testing::Values(FolderCase{"Cyrillic folder with a space", "Мои картинки"},
                      FolderCase{"folder with a hash", "Фон #1"},
                      FolderCase{"hash percent and question mark", "a#b 50% c?d"}),
    LabelName<FolderCase>);

// The check itself: a page whose picture is missing is not taken for one
// that shows it.
TEST_F(PreviewInBrowser, AMissingPictureLeavesThePageBlank) {
  const QImage shot = Screenshot(QString::fromStdString(work_.str()) + "/Мои картинки/missing.GIF");
  ASSERT_FALSE(shot.isNull());
  const Share share = ColourShare(shot);
  EXPECT_LT(share.first + share.second, 0.01);
}

}  // namespace
}  // namespace zorella
