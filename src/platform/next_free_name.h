#pragma once

#include <string>
#include <string_view>

#include "platform/file_search.h"

namespace zorella {

// folder + "/" + name, without doubling a "/" that ends `folder` (the root).
std::string JoinPath(std::string_view folder, std::string_view name);

// The picture names' endings: the window's GIF pictures, and the still
// pictures that zorella-gen writes as PNG.
inline constexpr std::string_view kGifEnding = ".GIF";
inline constexpr std::string_view kPngEnding = ".PNG";

// "Phone_" + n + `ending`, n in decimal.
std::string PictureName(int number, std::string_view ending = kGifEnding);

struct NameProposal {
  int number = 1;    // the n of the proposal
  std::string path;  // folder joined with PictureName(number)
};

// The lowest n from `first` up (from 1 unless given) whose "Phone_" + n +
// `ending` has no entry of any kind in `folder`: a file, a folder or a link
// of that name takes the number, so the proposal is always one that a run
// may write. The folder is never listed; candidates are tried one by one. A
// lookup that fails ends the scan at that candidate (the run's own existence
// check then has the last word), and the largest int ends it too, so the
// scan always ends. REQUIRES: first >= 1.
NameProposal NextFreeName(std::string_view folder, const FileSearch& search, int first = 1,
                          std::string_view ending = kGifEnding);

}  // namespace zorella
