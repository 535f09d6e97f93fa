#include "gif/lzw_encoder.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "gif/gif_format.h"

namespace zorella {
namespace {

constexpr int kPixelValues = 128;
// Code bytes are gathered in a linear buffer and cut into sub-blocks when
// about this many are waiting, and at the end of the frame.
constexpr std::size_t kFlushThreshold = 1 << 16;

// Pixel value first, then prefix code: the rows of the few values a
// pattern uses stay in cache.
inline std::uint32_t TableIndex(int prefix, int pixel) {
  return static_cast<std::uint32_t>(pixel) * gif::kMaxCodes + static_cast<std::uint32_t>(prefix);
}

}  // namespace

struct LzwEncoder::State {
  // next[c * 4096 + prefix] is the code of the string `prefix` followed by
  // pixel value c, or 0 when that string is not in the table (no string
  // ever gets code 0 this way: added codes start at 130). Indexed by the
  // pixel value first so that the rows of the few values a pattern uses
  // stay in cache.
  std::vector<std::uint16_t> next = std::vector<std::uint16_t>(kPixelValues * gif::kMaxCodes);
  // Entries of `next` set in this frame, cleared by the next BeginImageData:
  // used[0..used_count).
  std::vector<std::uint32_t> used = std::vector<std::uint32_t>(gif::kMaxCodes + 1);
  std::size_t used_count = 0;

  ByteSink* sink = nullptr;
  int next_code = gif::kFirstFreeCode;
  int width = gif::kFirstCodeWidth;
  int current = -1;  // code of the current string; -1 while it is empty

  // Bits not yet stored, least significant first.
  std::uint64_t bits = 0;
  int bit_count = 0;

  // Code bytes not yet cut into sub-blocks: raw[0..raw_size).
  std::vector<std::uint8_t> raw;
  std::size_t raw_size = 0;
  // Bytes already in the current sub-block (0..253).
  int block_fill = 0;
  // The cut bytes on their way to the sink.
  std::vector<std::uint8_t> blocks;

  void Reserve(std::size_t codes) {
    // Each code takes at most 12 bits; 8 more bytes for the unaligned store.
    const std::size_t need = raw_size + codes * 2 + 16;
    if (raw.size() < need) raw.resize(std::max(need, raw.size() * 2));
  }

  void Emit(int code) {
    bits |= static_cast<std::uint64_t>(code) << bit_count;
    bit_count += width;
    if (bit_count >= 32) {
      const auto word = static_cast<std::uint32_t>(bits);
      // Little-endian order: the least significant byte comes first.
      const std::uint8_t bytes[4] = {
          static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8),
          static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 24)};
      std::memcpy(raw.data() + raw_size, bytes, 4);
      raw_size += 4;
      bits >>= 32;
      bit_count -= 32;
    }
  }

  // Cuts raw[0..raw_size) into sub-blocks and hands them to the sink.
  void Flush() {
    blocks.clear();
    std::size_t taken = 0;
    while (taken < raw_size) {
      const std::size_t n =
          std::min<std::size_t>(raw_size - taken, gif::kSubBlockSize - block_fill);
      blocks.insert(blocks.end(), raw.begin() + taken, raw.begin() + taken + n);
      taken += n;
      block_fill += static_cast<int>(n);
      if (block_fill == gif::kSubBlockSize) {
        blocks.push_back(gif::kSubBlockSizeByte);
        block_fill = 0;
      }
    }
    raw_size = 0;
    if (!blocks.empty()) sink->Append(blocks);
  }
};

LzwEncoder::LzwEncoder() : state_(std::make_unique<State>()) {}
LzwEncoder::~LzwEncoder() = default;

void LzwEncoder::BeginImageData(ByteSink& sink) {
  State& s = *state_;
  for (std::size_t i = 0; i < s.used_count; ++i) s.next[s.used[i]] = 0;
  s.used_count = 0;
  s.sink = &sink;
  s.next_code = gif::kFirstFreeCode;
  s.width = gif::kFirstCodeWidth;
  s.current = -1;
  s.bits = 0;
  s.bit_count = 0;
  s.raw_size = 0;
  s.block_fill = 0;
  s.Reserve(1);
  s.Emit(gif::kClearCode);
}

void LzwEncoder::EncodeRow(std::span<const std::uint8_t> pixels) {
  State& s = *state_;
  if (pixels.empty()) return;
  s.Reserve(pixels.size());
  const std::uint8_t* p = pixels.data();
  const std::uint8_t* const end = p + pixels.size();
  int current = s.current;
  if (current < 0) current = *p++ & (kPixelValues - 1);
  std::uint16_t* const next = s.next.data();
  std::uint8_t* out = s.raw.data() + s.raw_size;
  std::uint64_t bits = s.bits;
  int count = s.bit_count;
  int width = s.width;
  int next_code = s.next_code;
  std::uint32_t* used = s.used.data() + s.used_count;
  for (; p < end; ++p) {
    const int pixel = *p & (kPixelValues - 1);
    const std::uint32_t index = TableIndex(current, pixel);
    const int found = next[index];
    if (found != 0) {
      current = found;
      continue;
    }
    // A miss: write the current code, add the new string, start again.
    bits |= static_cast<std::uint64_t>(current) << count;
    count += width;
    // Eight bytes stored at once; the whole ones are kept, the partial one
    // and the rest are rewritten by the next store.
    const std::uint64_t little =
        std::endian::native == std::endian::little ? bits : __builtin_bswap64(bits);
    std::memcpy(out, &little, 8);
    out += count >> 3;
    bits >>= count & ~7;
    count &= 7;
    if (next_code < gif::kMaxCodes) {
      next[index] = static_cast<std::uint16_t>(next_code);
      *used++ = index;
      // 256, 512, 1024, 2048: the next code is one bit wider.
      if (next_code == (1 << width)) ++width;
      ++next_code;
    }
    current = pixel;
  }
  s.current = current;
  s.raw_size = static_cast<std::size_t>(out - s.raw.data());
  s.bits = bits;
  s.bit_count = count;
  s.width = width;
  s.next_code = next_code;
  s.used_count = static_cast<std::size_t>(used - s.used.data());
  if (s.raw_size >= kFlushThreshold) s.Flush();
}

void LzwEncoder::EndImageData() {
  State& s = *state_;
  s.Reserve(2);
  if (s.current >= 0) {
    s.Emit(s.current);
    // What this stores is never looked up; the step matters for the width
    // of the end code. The string's last pixel is not needed for that.
    if (s.next_code == (1 << s.width) && s.width < gif::kMaxCodeWidth) ++s.width;
    if (s.next_code <= gif::kMaxCodes) ++s.next_code;
  }
  s.Emit(gif::kEndCode);
  while (s.bit_count > 0) {
    s.raw[s.raw_size++] = static_cast<std::uint8_t>(s.bits);
    s.bits >>= 8;
    s.bit_count -= 8;
  }
  s.bits = 0;
  s.bit_count = 0;
  s.Flush();
  // Pad the current sub-block to 254 bytes, then the terminator.
  s.blocks.assign(gif::kSubBlockSize - s.block_fill + 1, 0x00);
  s.sink->Append(s.blocks);
  s.block_fill = 0;
  s.sink = nullptr;
}

}  // namespace zorella
