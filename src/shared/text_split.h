#pragma once

#include <algorithm>
#include <string_view>
#include <vector>

namespace zorella {

// The parts of `text` between the separators, empty ones included: "a::b"
// gives "a", "", "b"; "" gives one empty part.
inline std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find(separator, start), text.size());
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// The lines of `text` that hold something (empty lines left out); the last
// one needs no line end.
inline std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines = Split(text, '\n');
  std::erase_if(lines, [](std::string_view line) { return line.empty(); });
  return lines;
}

}  // namespace zorella
