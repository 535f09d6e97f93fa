#pragma once

// Readers of compact image data for the tests: a code-stream decoder that
// knows the width every code must have and where the clear codes sit, and a
// wrapper that makes a one-frame picture of a frame's image data.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zorella::test_support {

struct CompactDecoded {
  std::vector<std::uint8_t> pixels;
  std::vector<std::size_t> clear_bits;  // bit offset of every clear code after the first
  std::vector<int> sub_block_sizes;
  std::size_t codes = 0;
  bool ok = false;
  std::string error;
};

// The width of the code that follows `codes` data codes since the last
// clear: a decoder adds one string per code and widens once the next free
// code, 130 + codes, passes 256, 512, 1024 and 2048; never beyond 12.
inline int WidthAfterCodes(std::size_t codes) {
  int width = 8;
  for (std::size_t step : {256u, 512u, 1024u, 2048u}) {
    if (129 + codes >= step) ++width;
  }
  return width;
}

// Decodes the image data of one frame as the encoder writes it, from the
// first sub-block's size byte to the block terminator included; `data` must
// end right after the terminator. Refuses sub-blocks that are not full
// before the last one, codes the decoder's table does not have yet, a
// missing clear code at the start or end code, and anything but zero bits
// after the end code.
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

  std::size_t bit = 0;
  auto read = [&](int width, int* code) {
    if (bit + width > joined.size() * 8) return false;
    int value = 0;
    for (int b = 0; b < width; ++b, ++bit) {
      if ((joined[bit / 8] >> (bit % 8)) & 1) value |= 1 << b;
    }
    *code = value;
    return true;
  };
  std::vector<std::vector<std::uint8_t>> table(4096);
  for (int c = 0; c < 128; ++c) table[c] = {static_cast<std::uint8_t>(c)};
  int next = 130;
  std::size_t since_clear = 0;
  int previous = -1;
  bool first = true;
  for (;;) {
    const int width = WidthAfterCodes(since_clear);
    const std::size_t code_bit = bit;
    int code = 0;
    if (!read(width, &code)) return fail("stream ends without the end code");
    if (first && code != 128) return fail("first code is not the clear code");
    if (code == 128) {
      if (!first) result.clear_bits.push_back(code_bit);
      first = false;
      for (int c = 130; c < 4096; ++c) table[c].clear();
      next = 130;
      since_clear = 0;
      previous = -1;
      continue;
    }
    if (code == 129) break;
    std::vector<std::uint8_t> entry;
    if (code < next && !table[code].empty()) {
      entry = table[code];
    } else if (code == next && previous >= 0 && next < 4096) {
      entry = table[previous];
      entry.push_back(table[previous][0]);
    } else {
      return fail("code " + std::to_string(code) + " not in the table (next " +
                  std::to_string(next) + ")");
    }
    if (previous >= 0 && next < 4096) {
      std::vector<std::uint8_t> added = table[previous];
      added.push_back(entry[0]);
      table[next++] = std::move(added);
    }
    result.pixels.insert(result.pixels.end(), entry.begin(), entry.end());
    previous = code;
    ++since_clear;
    ++result.codes;
  }
  const std::size_t used = (bit + 7) / 8;
  if (bit % 8 != 0 && (joined[bit / 8] >> (bit % 8)) != 0) return fail("bits after the end code");
  if (used != joined.size()) return fail("bytes after the end code");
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
