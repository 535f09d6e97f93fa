#include "support/gif_stream.h"

#include <algorithm>
#include <map>
#include <utility>

namespace zorella::test_support {

LiteralFrame LiteralEncodeRows(const std::vector<Bytes>& rows) {
  LiteralFrame frame;
  int block = 0;
  auto put_byte = [&](std::uint8_t b) {
    frame.data.push_back(b);
    ++frame.code_bytes;
    if (++block == 254) {
      block = 0;
      frame.data.push_back(0xFE);
    }
  };
  std::uint8_t buffer = 0;
  int position = 0;
  int width = 8;
  auto emit = [&](int code) {
    for (int b = 0; b < width; ++b) {
      if ((code >> b) & 1) buffer |= static_cast<std::uint8_t>(1 << position);
      if (++position == 8) {
        put_byte(buffer);
        buffer = 0;
        position = 0;
      }
    }
  };
  std::map<std::pair<int, int>, int> table;  // (prefix code, pixel) -> code
  int next = 130;
  auto extend = [&](int prefix, int pixel) {
    if (next < 4096) table[{prefix, pixel}] = next;
    if ((next == 256 || next == 512 || next == 1024 || next == 2048) && width < 12) ++width;
    if (next < 4096) ++next;
  };
  emit(128);
  int current = -1;
  long index = 0;
  for (const Bytes& row : rows) {
    frame.start_codes.push_back(current);
    frame.starts_full.push_back(next == 4096);
    for (std::uint8_t c : row) {
      if (current < 0) {
        current = c;
      } else if (const auto found = table.find({current, c}); found != table.end()) {
        current = found->second;
      } else {
        emit(current);
        const bool last = next == 4095;
        extend(current, c);
        if (last) frame.last_code_pixel = index;
        current = c;
      }
      ++index;
    }
  }
  if (current >= 0) {
    emit(current);
    extend(current, 0);
  }
  emit(129);
  if (position > 0) put_byte(buffer);
  for (int i = block; i < 254; ++i) frame.data.push_back(0);
  frame.data.push_back(0);
  return frame;
}

Bytes LiteralEncode(std::span<const std::uint8_t> pixels, std::size_t* raw_bytes) {
  LiteralFrame frame = LiteralEncodeRows({Bytes(pixels.begin(), pixels.end())});
  if (raw_bytes != nullptr) *raw_bytes = frame.code_bytes;
  return std::move(frame.data);
}

int ExpectedWidth(std::size_t position) {
  int width = 8;
  for (int step : {256, 512, 1024, 2048}) {
    if (position >= 1 && 129 + static_cast<long>(position) - 1 >= step) ++width;
  }
  return width;
}

DecodedFrame DecodeCodeStream(std::span<const std::uint8_t> data, Clears clears) {
  DecodedFrame result;
  std::size_t bit = 0;
  auto read = [&](int width, int* code) {
    if (bit + width > data.size() * 8) return false;
    int value = 0;
    for (int b = 0; b < width; ++b, ++bit) {
      if ((data[bit / 8] >> (bit % 8)) & 1) value |= 1 << b;
    }
    *code = value;
    return true;
  };
  std::vector<Bytes> table(4096);
  for (int c = 0; c < 128; ++c) table[c] = Bytes{static_cast<std::uint8_t>(c)};
  int next = 130;
  int previous = -1;
  for (std::size_t position = 0;; ++position) {
    int code = 0;
    const int width = ExpectedWidth(position);
    const std::size_t code_bit = bit;
    if (!read(width, &code)) {
      result.error = "stream ends without the end code";
      return result;
    }
    result.codes.push_back(code);
    result.widths.push_back(width);
    if (result.codes.size() == 1) {
      if (code != 128) {
        result.error = "first code is not the clear code";
        return result;
      }
      continue;
    }
    if (code == 129) break;
    if (code == 128) {
      if (clears == Clears::kRefused) {
        result.error = "clear code inside the frame";
        return result;
      }
      result.clear_bits.push_back(code_bit);
      for (int c = 130; c < 4096; ++c) table[c].clear();
      next = 130;
      previous = -1;
      position = 0;
      continue;
    }
    Bytes entry;
    if (code < next && !table[code].empty()) {
      entry = table[code];
    } else if (code == next && previous >= 0) {
      entry = table[previous];
      entry.push_back(table[previous][0]);
    } else {
      result.error =
          "code " + std::to_string(code) + " not in the table (next " + std::to_string(next) + ")";
      return result;
    }
    if (previous >= 0 && next < 4096) {
      Bytes added = table[previous];
      added.push_back(entry[0]);
      table[next] = std::move(added);
      result.highest_code = std::max(result.highest_code, next);
      ++next;
    }
    result.pixels.insert(result.pixels.end(), entry.begin(), entry.end());
    previous = code;
    ++result.data_codes;
  }
  result.code_bytes = (bit + 7) / 8;
  // Whatever follows the end code in the last byte must be zero padding.
  for (std::size_t i = result.code_bytes; i < data.size(); ++i) {
    if (data[i] != 0) {
      result.error = "non-zero byte after the end code";
      return result;
    }
  }
  if (bit % 8 != 0 && (data[bit / 8] >> (bit % 8)) != 0) {
    result.error = "non-zero bits after the end code";
    return result;
  }
  result.ok = true;
  return result;
}

StreamLayout WalkStream(std::span<const std::uint8_t> s) {
  StreamLayout layout;
  auto fail = [&](std::string why) {
    layout.error = std::move(why);
    return layout;
  };
  if (s.size() < 416 + 4) return fail("too short");
  std::size_t at = 416;
  if (s[at] != 0x21 || s[at + 1] != 0xFE) return fail("no comment after the loop extension");
  const std::size_t n = s[at + 2];
  if (at + 3 + n + 1 > s.size() || s[at + 3 + n] != 0) return fail("bad comment block");
  layout.comment.assign(reinterpret_cast<const char*>(&s[at + 3]), n);
  at += 4 + n;
  layout.head.assign(s.begin(), s.begin() + at);
  while (at < s.size() && s[at] == 0x21) {
    FrameBlocks frame;
    frame.head_offset = at;
    if (at + 20 > s.size()) return fail("truncated frame head");
    frame.head.assign(s.begin() + at, s.begin() + at + 20);
    std::size_t p = at + 19;
    for (;;) {
      if (p >= s.size()) return fail("truncated image data");
      const int size = s[p++];
      if (size == 0) break;
      frame.sizes.push_back(size);
      if (p + size > s.size()) return fail("truncated sub-block");
      frame.data.insert(frame.data.end(), s.begin() + p, s.begin() + p + size);
      p += size;
    }
    frame.length = p - at;
    layout.frames.push_back(std::move(frame));
    at = p;
  }
  if (at + 1 != s.size() || s[at] != 0x3B) return fail("no trailer at the end");
  layout.ok = true;
  return layout;
}

}  // namespace zorella::test_support
