#pragma once

// Doubles of the per-user settings store.

#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/settings_store.h"

namespace zorella::test_support {

// Keeps the values in memory, so that no test touches the user's store.
class MemorySettingsStore final : public SettingsStore {
 public:
  std::string Read(std::string_view application, std::string_view section, std::string_view key,
                   std::string_view default_value) const override {
    auto it = values_.find({std::string(application), std::string(section), std::string(key)});
    return it == values_.end() ? std::string(default_value) : it->second;
  }

  void Write(std::string_view application, std::string_view section, std::string_view key,
             std::string_view value) override {
    values_[{std::string(application), std::string(section), std::string(key)}] =
        std::string(value);
  }

  // True when the key holds a value.
  bool Has(std::string_view application, std::string_view section, std::string_view key) const {
    return values_.count({std::string(application), std::string(section), std::string(key)}) != 0;
  }

 private:
  std::map<std::tuple<std::string, std::string, std::string>, std::string> values_;
};

// A memory store that logs every read and write, in order.
class LoggingSettingsStore final : public SettingsStore {
 public:
  std::string Read(std::string_view application, std::string_view section, std::string_view key,
                   std::string_view default_value) const override {
    log.push_back("read " + Path(application, section, key) + " default " +
                  std::string(default_value));
    reads.push_back(Key(application, section, key));
    return values.Read(application, section, key, default_value);
  }
  void Write(std::string_view application, std::string_view section, std::string_view key,
             std::string_view value) override {
    log.push_back("write " + Path(application, section, key) + " = " + std::string(value));
    writes.push_back(Key(application, section, key));
    values.Write(application, section, key, value);
  }

  MemorySettingsStore values;
  // "read application/section/key default D" and "write application/section/key = V".
  mutable std::vector<std::string> log;
  // "section/key" of each read and write of kSettingsApplication's values;
  // "application/section/key" for any other application.
  mutable std::vector<std::string> reads;
  std::vector<std::string> writes;

 private:
  static std::string Path(std::string_view application, std::string_view section,
                          std::string_view key) {
    return std::string(application) + "/" + std::string(section) + "/" + std::string(key);
  }
  static std::string Key(std::string_view application, std::string_view section,
                         std::string_view key) {
    if (application != kSettingsApplication) return Path(application, section, key);
    return std::string(section) + "/" + std::string(key);
  }
};

}  // namespace zorella::test_support
