#pragma once

#include <string>

#include "shared/byte_sink.h"

namespace zorella {

// The comment text of every picture: who made it, from the values of
// shared/project_info.h. 7-bit printable ASCII, at most 255 bytes,
// beginning and ending with a space.
std::string CommentText();

// Appends the comment extension: 0x21 0xFE, the text length, the text, 0x00.
void WriteComment(ByteSink& sink);

}  // namespace zorella
