#pragma once

// The double of the file search: a disk scripted by the test.

#include <set>
#include <string>
#include <vector>

#include "platform/file_search.h"

namespace zorella::test_support {

// Paths in `present` are there, paths in `failing` cannot be looked up,
// every other path is free. Records every path asked for, in order.
class ScriptedFileSearch final : public FileSearch {
 public:
  EntryLookup Lookup(const std::string& path) const override {
    asked.push_back(path);
    if (failing.count(path) != 0) return EntryLookup::kFailed;
    return present.count(path) != 0 ? EntryLookup::kPresent : EntryLookup::kAbsent;
  }

  std::set<std::string> present;
  std::set<std::string> failing;
  mutable std::vector<std::string> asked;
};

}  // namespace zorella::test_support
