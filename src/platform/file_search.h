#pragma once

#include <string>

namespace zorella {

// What a search for one exact path (no wildcards) found.
enum class EntryLookup {
  kAbsent,   // nothing of any kind is at the path
  kPresent,  // some entry is there: a file, a hidden file, a folder, a link
  kFailed,   // the file system could not tell (no permission, I/O error)
};

// The file system's search for one path, behind an interface so that naming
// can be tested against a scripted folder.
class FileSearch {
 public:
  virtual ~FileSearch() = default;
  virtual EntryLookup Lookup(const std::string& path) const = 0;
};

// The real search: lstat(2), so a dangling link counts as present too. On a
// file system that ignores letter case the kernel finds phone_1.gif for
// Phone_1.GIF, which is what we want: that name is taken.
class PosixFileSearch final : public FileSearch {
 public:
  EntryLookup Lookup(const std::string& path) const override;
};

}  // namespace zorella
