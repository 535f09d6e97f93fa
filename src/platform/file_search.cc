#include "platform/file_search.h"

#include <sys/stat.h>

#include <cerrno>

namespace zorella {

EntryLookup PosixFileSearch::Lookup(const std::string& path) const {
  struct stat info;
  if (::lstat(path.c_str(), &info) == 0) return EntryLookup::kPresent;
  return (errno == ENOENT || errno == ENOTDIR) ? EntryLookup::kAbsent : EntryLookup::kFailed;
}

}  // namespace zorella
