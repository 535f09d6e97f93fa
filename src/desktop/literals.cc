#include "desktop/literals.h"

#include <cstdint>
#include <vector>

namespace zorella {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// The code points of well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF); nothing otherwise.
std::optional<std::vector<std::uint32_t>> CodePoints(std::string_view text) {
  std::vector<std::uint32_t> points;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int more = 0;
    std::uint32_t code = 0;
    std::uint32_t lowest = 0;
    if (lead < 0x80) {
      more = 0, code = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      more = 1, code = lead & 0x1F, lowest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      more = 2, code = lead & 0x0F, lowest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      more = 3, code = lead & 0x07, lowest = 0x10000;
    } else {
      return std::nullopt;
    }
    if (text.size() - i - 1 < static_cast<std::size_t>(more)) return std::nullopt;
    for (int k = 1; k <= more; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      code = (code << 6) | (next & 0x3F);
    }
    if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      return std::nullopt;
    }
    points.push_back(code);
    i += static_cast<std::size_t>(more) + 1;
  }
  return points;
}

void AppendU16(std::string& out, std::uint32_t unit) {
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 15];
}

}  // namespace

std::string FileUri(std::string_view path) {
  std::string uri = "file://";
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                       (byte >= '0' && byte <= '9') || c == '-' || c == '.' || c == '_' ||
                       c == '~' || c == '/';
    if (plain) {
      uri += c;
    } else {
      uri += '%';
      uri += kHex[byte >> 4];
      uri += kHex[byte & 15];
    }
  }
  return uri;
}

bool IsUtf8Text(std::string_view text) { return CodePoints(text).has_value(); }

std::optional<std::string> GVariantString(std::string_view text) {
  if (!IsUtf8Text(text)) return std::nullopt;
  std::string literal = "'";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\'' || c == '\\') {
      literal += '\\';
      literal += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      AppendU16(literal, byte);
    } else {
      literal += c;  // UTF-8 stands as it is
    }
  }
  return literal + "'";
}

std::optional<std::string> JsString(std::string_view text) {
  const std::optional<std::vector<std::uint32_t>> points = CodePoints(text);
  if (!points) return std::nullopt;
  std::string literal = "\"";
  for (const std::uint32_t code : *points) {
    if (code == '"' || code == '\\') {
      literal += '\\';
      literal += static_cast<char>(code);
    } else if (code >= 0x20 && code <= 0x7E) {
      literal += static_cast<char>(code);
    } else if (code <= 0xFFFF) {
      AppendU16(literal, code);
    } else {
      const std::uint32_t high = 0xD800 + ((code - 0x10000) >> 10);
      const std::uint32_t low = 0xDC00 + ((code - 0x10000) & 0x3FF);
      AppendU16(literal, high);
      AppendU16(literal, low);
    }
  }
  return literal + "\"";
}

}  // namespace zorella
