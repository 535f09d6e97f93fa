#include "platform/next_free_name.h"

#include <limits>

namespace zorella {

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

std::string PictureName(int number, std::string_view ending) {
  return "Phone_" + std::to_string(number) + std::string(ending);
}

NameProposal NextFreeName(std::string_view folder, const FileSearch& search, int first,
                          std::string_view ending) {
  NameProposal proposal;
  for (int n = first;; ++n) {
    proposal.number = n;
    proposal.path = JoinPath(folder, PictureName(n, ending));
    if (n == std::numeric_limits<int>::max() ||
        search.Lookup(proposal.path) != EntryLookup::kPresent) {
      return proposal;
    }
  }
}

}  // namespace zorella
