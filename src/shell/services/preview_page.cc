#include "shell/services/preview_page.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringConverter>
#include <QStringDecoder>
#include <QStringEncoder>

#include "shared/project_info.h"
#include "shared/run_messages.h"

namespace zorella {
namespace {

constexpr char kCodePage[] = "windows-1251";

enum class Place { kTitle, kAddress };

bool FitsCodePage(char32_t code_point) {
  if (code_point < 0x80) return true;
  QStringEncoder encoder(kCodePage);
  QStringDecoder decoder(kCodePage);
  const QString original = QString::fromUcs4(&code_point, 1);
  const QByteArray bytes = encoder.encode(original);
  const QString back = decoder.decode(bytes);
  return back == original;
}

QString Escaped(const QString& path, Place place) {
  QString out;
  for (char32_t c : path.toUcs4()) {
    const bool control = c < 0x20 || c == 0x7F;
    if (place == Place::kAddress && (c == '%' || c == '#' || c == '?' || control)) {
      out += QStringLiteral("%%1").arg(static_cast<unsigned>(c), 2, 16, QLatin1Char('0')).toUpper();
    } else if (c == '&') {
      out += QStringLiteral("&amp;");
    } else if (c == '"') {
      out += QStringLiteral("&quot;");
    } else if (c == '<') {
      out += QStringLiteral("&lt;");
    } else if (c == '>') {
      out += QStringLiteral("&gt;");
    } else if (control || !FitsCodePage(c)) {
      out += QStringLiteral("&#%1;").arg(static_cast<unsigned>(c));
    } else {
      out += QString::fromUcs4(&c, 1);
    }
  }
  return out;
}

}  // namespace

QByteArray PreviewPageBytes(const QString& target_path) {
  QStringEncoder encoder(kCodePage);
  if (!encoder.isValid()) return {};
  const QString crlf = QStringLiteral("\r\n");
  const QString web = QString::fromUtf8(kWebAddress.data(), kWebAddress.size());
  QString page;
  page += QStringLiteral("<html>") + crlf;
  page += QStringLiteral("<head>") + crlf;
  page += QStringLiteral(" <title>") +
          QString::fromUtf8(kPreviewTitle.data(), kPreviewTitle.size()) + QStringLiteral("\"") +
          Escaped(target_path, Place::kTitle) + QStringLiteral("\"</title>") + crlf;
  page += QStringLiteral("</head>") + crlf;
  page += QStringLiteral("<body background=\"") + Escaped(target_path, Place::kAddress) +
          QStringLiteral("\">") + crlf;
  page += QStringLiteral(
              "<marquee scrollAmount=2 scrollDelay=50><font color=\"#ffffff\" face=\"Comic Sans "
              "Ms\" style=\"FONT-SIZE: 25 \"><strong>===== ") +
          web + QStringLiteral(" =====</marquee>") + crlf;
  page += QStringLiteral("</body>") + crlf;
  page += QStringLiteral("</html>") + crlf;
  return encoder.encode(page);
}

bool WritePreviewPage(const std::string& target_path, const std::string& working_folder,
                      Opener& opener, MessageBoxes& boxes) {
  const QString page_path =
      QFileInfo(QDir(QString::fromStdString(working_folder)), QString::fromLatin1(kPreviewPageName))
          .absoluteFilePath();
  const QByteArray bytes = PreviewPageBytes(QString::fromStdString(target_path));
  QSaveFile file(page_path);
  // In a folder where no new file can be made, an existing writable page is
  // rewritten in place.
  file.setDirectWriteFallback(true);
  const bool written = !bytes.isEmpty() && file.open(QIODevice::WriteOnly) &&
                       file.write(bytes) == bytes.size() && file.commit();
  if (!written) {
    file.cancelWriting();
    boxes.Show(std::string(kExistingFileTitle),
               std::string(kPreviewFailedLine) + "\r\n" +
                   QDir::toNativeSeparators(page_path).toStdString() + ".\r\n" +
                   std::string(kPreviewPictureKeptLine),
               MessageIcon::kExclamation);
    return false;
  }
  opener.OpenFile(QDir::toNativeSeparators(page_path).toStdString());
  return true;
}

}  // namespace zorella
