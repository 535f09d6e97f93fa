#include "generation/picture_identity.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "generation/picture_writer.h"
#include "gif/comment.h"
#include "gif/gif_format.h"

namespace zorella {
namespace {

bool Same(std::span<const std::uint8_t> bytes, std::string_view text) {
  return bytes.size() == text.size() &&
         std::equal(bytes.begin(), bytes.end(), text.begin(),
                    [](std::uint8_t b, char c) { return b == static_cast<std::uint8_t>(c); });
}

bool IsOwnGif(std::span<const std::uint8_t> head, std::string_view comment) {
  if (head.size() < 13 ||
      !std::equal(gif::kSignature.begin(), gif::kSignature.end(), head.begin())) {
    return false;
  }
  std::size_t at = 13;
  if (head[10] & 0x80) at += 3u << ((head[10] & 7) + 1);  // the global colour table
  // The extensions before the first image; the comment is one of them.
  while (at + 2 < head.size() && head[at] == gif::kExtensionIntroducer) {
    const bool is_comment = head[at + 1] == gif::kCommentLabel;
    at += 2;
    if (is_comment) {
      const std::size_t length = head[at];
      return at + 1 + length <= head.size() && Same(head.subspan(at + 1, length), comment);
    }
    while (at < head.size() && head[at] != 0) at += head[at] + 1u;
    ++at;
  }
  return false;
}

std::uint32_t BigEndian(std::span<const std::uint8_t> bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
         (std::uint32_t{bytes[2]} << 8) | bytes[3];
}

bool IsOwnPng(std::span<const std::uint8_t> head, std::string_view comment) {
  static constexpr std::array<std::uint8_t, 8> kSignature{0x89, 'P',  'N',  'G',
                                                          0x0D, 0x0A, 0x1A, 0x0A};
  if (head.size() < 8 || !std::equal(kSignature.begin(), kSignature.end(), head.begin())) {
    return false;
  }
  std::size_t at = 8;
  while (at + 8 <= head.size()) {
    const std::uint32_t length = BigEndian(head.subspan(at, 4));
    const auto type = head.subspan(at + 4, 4);
    if (Same(type, "IDAT") || Same(type, "IEND")) return false;
    if (length > head.size() - at - 8) return false;
    const auto data = head.subspan(at + 8, length);
    if (Same(type, "tEXt")) {
      const std::string_view keyword = kPngCommentKeyword;
      if (data.size() > keyword.size() && Same(data.first(keyword.size()), keyword) &&
          data[keyword.size()] == 0 && Same(data.subspan(keyword.size() + 1), comment)) {
        return true;
      }
    }
    at += 12 + std::size_t{length};
  }
  return false;
}

}  // namespace

bool IsOwnPictureHead(std::span<const std::uint8_t> head) {
  const std::string comment = CommentText().substr(0, gif::kMaxSubBlockSize);
  return IsOwnGif(head, comment) || IsOwnPng(head, comment);
}

}  // namespace zorella
