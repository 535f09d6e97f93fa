#include "gif/comment.h"

#include <algorithm>

#include "gif/gif_format.h"
#include "shared/project_info.h"

namespace zorella {

std::string CommentText() {
  std::string text = " Etot file sozdan programmoj \"";
  text += kProgramName;
  text += "\". Razrabotchik programmy - ";
  text += kDeveloperName;
  text += ". g. ";
  text += kDeveloperTown;
  text += ", ";
  text += kYear;
  text += " g. ";
  text += kWebAddress;
  text += " mailto:";
  text += kMailAddress;
  text += ' ';
  return text;
}

void WriteComment(ByteSink& sink) {
  const std::string text = CommentText();
  // One sub-block holds at most 255 bytes; the project's values keep far
  // below that, and a longer text would be cut rather than break the stream.
  const std::size_t length = std::min(text.size(), gif::kMaxSubBlockSize);
  sink.Append(gif::kExtensionIntroducer);
  sink.Append(gif::kCommentLabel);
  sink.Append(static_cast<std::uint8_t>(length));
  sink.Append(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), length));
  sink.Append(gif::kBlockTerminator);
}

}  // namespace zorella
