#pragma once

#include <cstdint>
#include <span>

namespace zorella {

// True when `head`, the first bytes of a file (a few kilobytes), is the
// start of a picture of this program: a GIF89a stream whose head carries the
// program's comment extension (CommentText), or a PNG stream whose text
// chunk "Comment" before the image data holds that text (PictureForm::kPng).
bool IsOwnPictureHead(std::span<const std::uint8_t> head);

}  // namespace zorella
