#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorella {

// The n of a picture name of this program, "Phone_" + n + ".GIF" or ".PNG"
// exactly as PictureName writes it (n from 1, no leading zero, no other
// letter case); nullopt for any other name.
std::optional<int> PictureNumber(std::string_view name);

struct PruneFailure {
  std::string path;
  int error = 0;  // errno
};

// Keeps the newest `keep` pictures of this program in `folder` and removes
// the older ones. `newest_path` is the picture just made there (its name in
// that folder); it is always kept and counts as one of `keep`. The others
// are ranked by their modification time, newest first (the higher number
// first at equal times). A picture here is a regular file (not a link, a
// folder or anything else) directly in `folder` whose name PictureNumber
// takes and whose head IsOwnPictureHead (generation/picture_identity.h)
// recognises; nothing else is read
// twice or touched. An entry that changed between its check and its removal
// (another file, a link) is left alone. Returns the pictures that could not
// be removed, with why; a folder that cannot be read is one failure.
// REQUIRES: keep >= 1.
std::vector<PruneFailure> PruneOldPictures(const std::string& folder,
                                           const std::string& newest_path, int keep);

}  // namespace zorella
