#pragma once

// Pictures read back by giflib, a decoder independent of ours: what every
// test that writes a GIF compares against.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zorella::test_support {

using Bytes = std::vector<std::uint8_t>;

// A GIF stream as giflib read it whole (DGifSlurp).
struct GifPicture {
  bool ok = false;  // giflib read the whole stream; on false only `error` holds
  int error = 0;    // giflib's error code (D_GIF_ERR_...) when not ok
  int width = 0;    // of the logical screen
  int height = 0;
  Bytes colours;              // the global colour table, red, green, blue per entry
  std::vector<Bytes> frames;  // each frame's colour indexes, row by row
  std::vector<int> widths;    // each frame's width and height
  std::vector<int> heights;
  std::vector<int> delays;            // each frame's delay in 1/100 s; -1 without a control block
  std::vector<int> disposals;         // each frame's disposal method; -1 without a control block
  std::vector<std::string> comments;  // every comment block, in stream order
  std::vector<Bytes> application_blocks;  // every application and continuation block
  std::optional<int> loop_count;          // of the NETSCAPE2.0 extension (0: for ever)

  int colour_count() const { return static_cast<int>(colours.size() / 3); }
};

// Decodes `stream` with giflib. Never throws; a refused stream gives ok false.
GifPicture DecodeGif(std::span<const std::uint8_t> stream);

// Decodes the file at `path` with giflib; ok false when it cannot be opened
// or read whole.
GifPicture DecodeGifFile(const std::filesystem::path& path);

}  // namespace zorella::test_support
