#pragma once

// Readers of compact image data for the tests: its sub-blocks around the
// one code-stream decoder (gif_stream.h), and a wrapper that makes a
// one-frame picture of a frame's image data.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "support/gif_stream.h"

namespace zorella::test_support {

struct CompactDecoded {
  std::vector<std::uint8_t> pixels;
  std::vector<std::size_t> clear_bits;  // bit offset of every clear code after the first
  std::vector<int> sub_block_sizes;
  std::size_t codes = 0;
  bool ok = false;
  std::string error;
};

// Decodes the image data of one frame as the compact encoder writes it,
// from the first sub-block's size byte to the block terminator included;
// `data` must end right after the terminator. Refuses sub-blocks that are
// not full before the last one, and whatever DecodeCodeStream refuses
// (with clear codes allowed), and any byte after the end code's.
inline CompactDecoded DecodeCompactData(std::span<const std::uint8_t> data) {
  CompactDecoded result;
  auto fail = [&](std::string why) {
    result.error = std::move(why);
    return result;
  };
  std::vector<std::uint8_t> joined;
  std::size_t at = 0;
  for (;;) {
    if (at >= data.size()) return fail("no block terminator");
    const int size = data[at++];
    if (size == 0) break;
    if (!result.sub_block_sizes.empty() && result.sub_block_sizes.back() != 255) {
      return fail("a short sub-block before the last one");
    }
    result.sub_block_sizes.push_back(size);
    if (at + size > data.size()) return fail("truncated sub-block");
    joined.insert(joined.end(), data.begin() + at, data.begin() + at + size);
    at += size;
  }
  if (at != data.size()) return fail("bytes after the block terminator");
  DecodedFrame decoded = DecodeCodeStream(joined, Clears::kAllowed);
  if (!decoded.ok) return fail(decoded.error);
  if (decoded.code_bytes != joined.size()) return fail("bytes after the end code");
  result.pixels = std::move(decoded.pixels);
  result.clear_bits = std::move(decoded.clear_bits);
  result.codes = decoded.data_codes;
  result.ok = true;
  return result;
}

// A whole one-frame picture around compact image data: screen and image of
// width x height, a grey table of 128 entries, minimum code size 7.
inline std::vector<std::uint8_t> WrapFrame(std::span<const std::uint8_t> data, int width,
                                           int height) {
  const auto lo = [](int v) { return static_cast<std::uint8_t>(v & 0xFF); };
  const auto hi = [](int v) { return static_cast<std::uint8_t>(v >> 8); };
  std::vector<std::uint8_t> s = {'G',       'I',        'F',        '8',  '9', 'a', lo(width),
                                 hi(width), lo(height), hi(height), 0xF6, 0,   0};
  for (int i = 0; i < 128; ++i) s.insert(s.end(), {lo(2 * i), lo(2 * i), lo(2 * i)});
  s.insert(s.end(), {0x2C, 0, 0, 0, 0, lo(width), hi(width), lo(height), hi(height), 0, 7});
  s.insert(s.end(), data.begin(), data.end());
  s.push_back(0x3B);
  return s;
}

}  // namespace zorella::test_support
