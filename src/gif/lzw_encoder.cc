#include "gif/lzw_encoder.h"

#include <algorithm>
#include <cstring>

#include "gif/gif_format.h"

namespace zorella {
namespace {

constexpr int kPixelValues = 128;
// Code bytes are gathered in a linear buffer and cut into sub-blocks when
// about this many are waiting, and at the end of the frame.
constexpr std::size_t kFlushThreshold = 1 << 16;

}  // namespace

struct LzwEncoder::State {
  // next[c * 4096 + prefix] is the code of the string `prefix` followed by
  // pixel value c, or 0 when that string is not in the table (no string
  // ever gets code 0 this way: added codes start at 130). Indexed by the
  // pixel value first so that the rows of the few values a pattern uses
  // stay in cache.
  std::vector<std::uint16_t> next = std::vector<std::uint16_t>(kPixelValues * gif::kMaxCodes);
  // Entries of `next` set in this frame, cleared by the next BeginImageData.
  std::vector<std::uint32_t> used;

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

  // The table step after a miss on `prefix` followed by `pixel`.
  void Extend(int prefix, int pixel) {
    if (next_code < gif::kMaxCodes) {
      const std::uint32_t index = static_cast<std::uint32_t>(pixel) * gif::kMaxCodes + prefix;
      next[index] = static_cast<std::uint16_t>(next_code);
      used.push_back(index);
    }
    if (next_code == (1 << width) && width < gif::kMaxCodeWidth) ++width;
    if (next_code <= gif::kMaxCodes) ++next_code;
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
  for (std::uint32_t index : s.used) s.next[index] = 0;
  s.used.clear();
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
  if (current < 0) current = *p++;
  const std::uint16_t* const next = s.next.data();
  for (; p < end; ++p) {
    const int pixel = *p & (kPixelValues - 1);
    const int found = next[pixel * gif::kMaxCodes + current];
    if (found != 0) {
      current = found;
      continue;
    }
    s.Emit(current);
    s.Extend(current, pixel);
    current = pixel;
  }
  s.current = current;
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

void EncodeFrame(const PixelField& field, LzwEncoder& encoder, ByteSink& sink) {
  encoder.BeginImageData(sink);
  for (int row = 0; row < field.size(); ++row) encoder.EncodeRow(field.Row(row));
  encoder.EndImageData();
}

}  // namespace zorella
