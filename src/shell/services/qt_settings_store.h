#pragma once

#include <QString>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/settings_store.h"

class QSettings;

namespace zorella {

// The platform's per-user settings store through QSettings: one store per
// application name, sections as groups, every value a text (UTF-8 in the
// interface).
//
// Where the values live: on Windows the user's registry
// (HKEY_CURRENT_USER\Software\<application>\<application>); elsewhere the file
// <application>/<application>.conf under $XDG_CONFIG_HOME (default
// ~/.config), so "tavrenol" lives in ~/.config/tavrenol/tavrenol.conf.
// Every Write is flushed to the medium before it returns; a store that cannot
// be written loses the value silently (the program carries on). A store
// whose file exists but is not a regular file (a named pipe, a device) is
// neither read nor written: every Read gives its default, as for a missing
// file, and the file is left as it is.
//
// Threading: use from one thread (the user-interface thread).
class QtSettingsStore final : public SettingsStore {
 public:
  // The user's own store, as above. QSettings fixes the configuration folder
  // the first time it is used in the process, so set XDG_CONFIG_HOME before.
  QtSettingsStore();
  // A store in the INI files <root>/<application>/<application>.conf; for
  // tests and tools that must not touch the user's store.
  explicit QtSettingsStore(const QString& root);
  ~QtSettingsStore() override;

  QtSettingsStore(const QtSettingsStore&) = delete;
  QtSettingsStore& operator=(const QtSettingsStore&) = delete;

  std::string Read(std::string_view application, std::string_view section, std::string_view key,
                   std::string_view default_value) const override;
  void Write(std::string_view application, std::string_view section, std::string_view key,
             std::string_view value) override;

  // Where the values of `application` live: the file path, or the registry
  // key on Windows.
  QString Location(std::string_view application) const;

 private:
  // The settings of `application`; null when its file is not a regular file.
  QSettings* SettingsFor(std::string_view application) const;

  QString root_;  // empty: the user's own store
  mutable std::map<std::string, std::unique_ptr<QSettings>, std::less<>> settings_;
  // The applications whose file is not a regular one, with its path.
  mutable std::map<std::string, QString, std::less<>> skipped_;
};

}  // namespace zorella
