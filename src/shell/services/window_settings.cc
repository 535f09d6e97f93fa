#include "shell/services/window_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>
#include <algorithm>
#include <cmath>
#include <optional>

#include "generation/number_reader.h"

namespace zorella {
namespace {

constexpr double kTwipsPerInch = 1440;
// How much of the window must lie on a screen to be grabbed and moved back.
constexpr int kMinimumVisible = 32;

int RoundToInt(double value) { return static_cast<int>(std::lround(value)); }

std::string Read(const SettingsStore& store, std::string_view section, std::string_view key,
                 std::string_view default_value) {
  return store.Read(kSettingsApplication, section, key, default_value);
}

// "0" or "1", blanks around allowed.
bool ReadBox(const std::string& text, bool default_value) {
  bool ok = false;
  const int value = QString::fromStdString(text).trimmed().toInt(&ok);
  if (!ok || (value != 0 && value != 1)) return default_value;
  return value == 1;
}

// A decimal number, rounded to a whole number of twips.
std::optional<int> ReadTwips(const std::string& text) {
  bool ok = false;
  const double value = QString::fromStdString(text).trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(value) || std::fabs(value) > 1e8) return std::nullopt;
  return RoundToInt(value);
}

QRect WindowRect(int left_twips, int top_twips, double dpi) {
  return QRect(TwipsToPixels(left_twips, dpi), TwipsToPixels(top_twips, dpi),
               TwipsToPixels(kClientWidthTwips, dpi), TwipsToPixels(kClientHeightTwips, dpi));
}

}  // namespace

int TwipsToPixels(int twips, double dpi) { return RoundToInt(twips * dpi / kTwipsPerInch); }

int PixelsToTwips(int pixels, double dpi) { return RoundToInt(pixels * kTwipsPerInch / dpi); }

bool ReadsAsNumber(std::string_view text) { return ReadLeadingNumber(text).has_value(); }

bool WindowFitsOnScreens(const QRect& window, const ScreenGeometry& screens) {
  for (const QRect& area : screens.AvailableAreas()) {
    const bool top_on_screen =
        window.top() >= area.top() && window.top() <= area.bottom() + 1 - kMinimumVisible;
    const int overlap = std::min(window.left() + window.width(), area.left() + area.width()) -
                        std::max(window.left(), area.left());
    if (top_on_screen && overlap >= std::min(kMinimumVisible, window.width())) return true;
  }
  return false;
}

QPoint WholeOnOneScreen(const QRect& frame, const ScreenGeometry& screens) {
  const std::vector<QRect> areas = screens.AvailableAreas();
  QRect best = screens.PrimaryArea();
  long long best_overlap = 0;
  for (const QRect& area : areas) {
    if (area.contains(frame)) return frame.topLeft();
    const QRect overlap = area.intersected(frame);
    const long long size = overlap.isEmpty() ? 0 : 1LL * overlap.width() * overlap.height();
    if (size > best_overlap) {
      best_overlap = size;
      best = area;
    }
  }
  const auto place = [](int start, int length, int area_start, int area_length) {
    if (length >= area_length) return area_start;
    return std::clamp(start, area_start, area_start + area_length - length);
  };
  return QPoint(place(frame.left(), frame.width(), best.left(), best.width()),
                place(frame.top(), frame.height(), best.top(), best.height()));
}

std::string NearestExistingFolder(const std::string& path) {
  const QString text = QString::fromStdString(path);
  if (text.isEmpty() || !QDir::isAbsolutePath(text)) return {};
  if (QFileInfo(text).isDir()) return path;
  QString current = QDir::cleanPath(text);
  for (;;) {
    const QString parent = QFileInfo(current).path();
    if (parent == current) return {};
    current = parent;
    if (QFileInfo(current).isDir()) return QDir::toNativeSeparators(current).toStdString();
  }
}

WindowSettings ReadStartupSettings(const SettingsStore& store, const ScreenGeometry& screens,
                                   const std::string& default_folder) {
  WindowSettings values;

  values.output_folder = NearestExistingFolder(Read(store, kWindowSection, kOutputFolderKey, ""));
  if (values.output_folder.empty()) values.output_folder = default_folder;

  values.picture_count = Read(store, kWindowSection, kPictureCountKey, "1");

  values.picture_size = Read(store, kWindowSection, kPictureSizeKey, "200");
  if (!ReadsAsNumber(values.picture_size)) values.picture_size = "200";

  values.mobile_size = ReadBox(Read(store, kWindowSection, kMobileSizeKey, "1"), true);

  const int left =
      ReadTwips(Read(store, kWindowSection, kLeftKey, "3500")).value_or(kDefaultLeftTwips);
  const int top =
      ReadTwips(Read(store, kWindowSection, kTopKey, "3000")).value_or(kDefaultTopTwips);
  const double dpi = screens.LogicalDpi();
  if (WindowFitsOnScreens(WindowRect(left, top, dpi), screens)) {
    values.left_twips = left;
    values.top_twips = top;
  } else if (WindowFitsOnScreens(WindowRect(kDefaultLeftTwips, kDefaultTopTwips, dpi), screens)) {
    values.left_twips = kDefaultLeftTwips;
    values.top_twips = kDefaultTopTwips;
  } else {
    const QRect primary = screens.PrimaryArea();
    values.left_twips = PixelsToTwips(primary.left(), dpi);
    values.top_twips = PixelsToTwips(primary.top(), dpi);
  }

  values.open_at_end = ReadBox(Read(store, kOptionsSection, kOpenAtEndKey, "1"), true);
  return values;
}

void WriteShutdownSettings(SettingsStore& store, const WindowSettings& values) {
  const std::string_view app = kSettingsApplication;
  store.Write(app, kWindowSection, kOutputFolderKey, values.output_folder);
  store.Write(app, kWindowSection, kPictureCountKey, values.picture_count);
  store.Write(app, kWindowSection, kPictureSizeKey, values.picture_size);
  store.Write(app, kWindowSection, kMobileSizeKey, values.mobile_size ? "1" : "0");
  store.Write(app, kWindowSection, kLeftKey, std::to_string(values.left_twips));
  store.Write(app, kWindowSection, kTopKey, std::to_string(values.top_twips));
  store.Write(app, kOptionsSection, kOpenAtEndKey, values.open_at_end ? "1" : "0");
}

bool IsBuildTreeFolder(const std::string& folder, const std::string& bin_folder_name) {
  const QString path = QDir::cleanPath(QString::fromStdString(folder));
  if (!QDir::isAbsolutePath(path)) return false;
  if (QFileInfo(path).fileName() == QString::fromStdString(bin_folder_name)) return false;
  for (QDir dir(path);;) {
    if (QFileInfo(dir.filePath(QStringLiteral("CMakeCache.txt"))).isFile()) return true;
    if (!dir.cdUp()) return false;
  }
}

DefaultFolderCandidates SystemFolderCandidates() {
  auto native = [](const QString& path) { return QDir::toNativeSeparators(path).toStdString(); };
  const std::string program_folder = native(QCoreApplication::applicationDirPath());
  return {IsBuildTreeFolder(program_folder, ZORELLA_INSTALL_BINDIR) ? program_folder : "",
          native(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)),
          native(QDir::homePath())};
}

bool IsWritableFolder(const std::string& folder) {
  if (folder.empty()) return false;
  const QFileInfo info(QString::fromStdString(folder));
  return info.isDir() && info.isWritable();
}

std::string ChooseDefaultFolder(const DefaultFolderCandidates& candidates,
                                const std::function<bool(const std::string&)>& writable) {
  if (!candidates.program_folder.empty() && writable(candidates.program_folder)) {
    return candidates.program_folder;
  }
  if (writable(candidates.pictures_folder)) return candidates.pictures_folder;
  return candidates.home_folder;
}

std::string DefaultOutputFolder() { return ChooseDefaultFolder(SystemFolderCandidates()); }

}  // namespace zorella
