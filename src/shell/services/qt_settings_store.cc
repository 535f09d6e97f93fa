#include "shell/services/qt_settings_store.h"

#include <QDir>
#include <QSettings>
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

QSettings& QtSettingsStore::SettingsFor(std::string_view application) const {
  auto it = settings_.find(application);
  if (it == settings_.end()) {
    const QString name = ToQt(application);
    std::unique_ptr<QSettings> settings;
    if (!root_.isEmpty()) {
      settings = std::make_unique<QSettings>(
          QDir(root_).filePath(name + QLatin1Char('/') + name + QStringLiteral(".conf")),
          QSettings::IniFormat);
    } else {
      // The native format is the registry on Windows and an INI text file
      // <config folder>/<application>/<application>.conf elsewhere.
      settings =
          std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, name, name);
    }
    it = settings_.emplace(std::string(application), std::move(settings)).first;
  }
  return *it->second;
}

std::string QtSettingsStore::Read(std::string_view application, std::string_view section,
                                  std::string_view key, std::string_view default_value) const {
  QSettings& settings = SettingsFor(application);
  const QString path = KeyPath(section, key);
  if (!settings.contains(path)) return std::string(default_value);
  const QVariant value = settings.value(path);
  // A hand-edited INI line "a, b" comes back as a list; keep its text.
  if (value.typeId() == QMetaType::QStringList) {
    return value.toStringList().join(QStringLiteral(", ")).toStdString();
  }
  return value.toString().toStdString();
}

void QtSettingsStore::Write(std::string_view application, std::string_view section,
                            std::string_view key, std::string_view value) {
  QSettings& settings = SettingsFor(application);
  settings.setValue(KeyPath(section, key), ToQt(value));
  settings.sync();
}

QString QtSettingsStore::Location(std::string_view application) const {
  return SettingsFor(application).fileName();
}

}  // namespace zorella
