#include "shell/services/qt_settings_store.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QVariant>

namespace zorella {
namespace {

QString ToQt(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString KeyPath(std::string_view section, std::string_view key) {
  return ToQt(section) + QLatin1Char('/') + ToQt(key);
}

}  // namespace

QtSettingsStore::QtSettingsStore() = default;

QtSettingsStore::QtSettingsStore(const QString& root) : root_(root) {}

QtSettingsStore::~QtSettingsStore() = default;

QSettings* QtSettingsStore::SettingsFor(std::string_view application) const {
  if (skipped_.find(application) != skipped_.end()) return nullptr;
  auto it = settings_.find(application);
  if (it == settings_.end()) {
    const QString name = ToQt(application);
    const QString file_name = name + QLatin1Char('/') + name + QStringLiteral(".conf");
#ifndef Q_OS_WIN
    // QSettings reads its file as it is made: a file that is not a regular
    // one (a pipe, a device) could hold it, and the program, for good. It is
    // not read, and not replaced either.
    const QFileInfo file(root_.isEmpty() ? QDir(QStandardPaths::writableLocation(
                                                    QStandardPaths::GenericConfigLocation))
                                               .filePath(file_name)
                                         : QDir(root_).filePath(file_name));
    if (file.exists() && !file.isFile()) {
      skipped_.emplace(std::string(application), file.filePath());
      return nullptr;
    }
#endif
    std::unique_ptr<QSettings> settings;
    if (!root_.isEmpty()) {
      settings = std::make_unique<QSettings>(QDir(root_).filePath(file_name), QSettings::IniFormat);
    } else {
      // The native format is the registry on Windows and an INI text file
      // <config folder>/<application>/<application>.conf elsewhere.
      settings =
          std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, name, name);
    }
    it = settings_.emplace(std::string(application), std::move(settings)).first;
  }
  return it->second.get();
}

std::string QtSettingsStore::Read(std::string_view application, std::string_view section,
                                  std::string_view key, std::string_view default_value) const {
  QSettings* settings = SettingsFor(application);
  const QString path = KeyPath(section, key);
  if (settings == nullptr || !settings->contains(path)) return std::string(default_value);
  const QVariant value = settings->value(path);
  // A hand-edited INI line "a, b" comes back as a list; keep its text.
  if (value.typeId() == QMetaType::QStringList) {
    return value.toStringList().join(QStringLiteral(", ")).toStdString();
  }
  return value.toString().toStdString();
}

void QtSettingsStore::Write(std::string_view application, std::string_view section,
                            std::string_view key, std::string_view value) {
  QSettings* settings = SettingsFor(application);
  if (settings == nullptr) return;
  settings->setValue(KeyPath(section, key), ToQt(value));
  settings->sync();
}

QString QtSettingsStore::Location(std::string_view application) const {
  if (const QSettings* settings = SettingsFor(application)) return settings->fileName();
  return skipped_.find(application)->second;
}

}  // namespace zorella
