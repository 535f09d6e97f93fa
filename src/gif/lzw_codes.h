#pragma once

// What the two LZW encoders (LzwEncoder, CompactLzwEncoder) share: the
// layout of their code tables, the rule of the code width, and the packing
// of codes into bytes.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "gif/gif_format.h"

namespace zorella::lzw {

// The colour indexes are 7-bit values: higher bits of a pixel are dropped.
inline constexpr int kPixelValues = 1 << gif::kMinCodeSize;  // 128
inline constexpr std::uint32_t kPixelMask = kPixelValues - 1;

// A code table: one entry per (prefix code, pixel value), indexed by the
// pixel value first so that the rows of the few values a pattern uses stay
// in cache. An entry holds the code of the string `prefix` followed by the
// pixel, or, for a string not in the table, kMissFlag plus the pixel: the
// code to go on with after a miss. The low bits of an entry are the code to
// go on with either way.
inline constexpr std::size_t kTableEntries =
    static_cast<std::size_t>(kPixelValues) * gif::kMaxCodes;
inline constexpr std::uint32_t kMissFlag = gif::kMaxCodes;  // above every code

inline std::uint32_t TableIndex(std::uint32_t prefix, std::uint32_t pixel) {
  return (pixel << gif::kMaxCodeWidth) | prefix;
}

// The entry of a string not in the table, at `index`.
inline std::uint16_t MissEntry(std::size_t index) {
  return static_cast<std::uint16_t>(kMissFlag | (index >> gif::kMaxCodeWidth));
}

// A table of only the single indexes.
inline std::vector<std::uint16_t> EmptyTable() {
  std::vector<std::uint16_t> table(kTableEntries);
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = MissEntry(i);
  return table;
}

// The code width: a table whose next code to add is `next` writes its next
// code CodeWidthAt(next) bits wide (8 up to 256, 9 up to 512, ..., 12 from
// 2049 on). So the width grows by one bit right after code 2^width has been
// added (WidthAfterAdding).
constexpr int CodeWidthAt(int next) {
  int width = gif::kFirstCodeWidth;
  while ((1 << width) < next && width < gif::kMaxCodeWidth) ++width;
  return width;
}

// The width after code `added` has been given out at width `width`.
constexpr int WidthAfterAdding(std::uint32_t added, int width) {
  return added == (std::uint32_t{1} << width) && width < gif::kMaxCodeWidth ? width + 1 : width;
}

// The 16-bit entry at `offset` bytes into `row`, loaded straight into an
// index register (the compiler, left to itself, may widen it once more: one
// more step in a chain of lookups that waits on each load). A table walk
// that keeps its entries as byte offsets into a row loads without a scaled
// index, a cycle less per step.
inline std::size_t LoadEntry(const std::uint8_t* row, std::size_t offset) {
  const auto* const at = reinterpret_cast<const std::uint16_t*>(row + offset);
#if defined(__x86_64__) && defined(__GNUC__)
  std::size_t v;
  asm("movzwl %1, %k0" : "=r"(v) : "m"(*at));
  return v;
#else
  return *at;
#endif
}

inline void StoreLittle64(std::uint8_t* at, std::uint64_t value) {
  if constexpr (std::endian::native != std::endian::little) value = __builtin_bswap64(value);
  std::memcpy(at, &value, 8);
}

inline std::uint64_t LoadLittle64(const std::uint8_t* at) {
  std::uint64_t value;
  std::memcpy(&value, at, 8);
  if constexpr (std::endian::native != std::endian::little) value = __builtin_bswap64(value);
  return value;
}

// Writes codes into a byte buffer, least significant bit first, as GIF
// packs them. Every store writes eight bytes at `out`: the whole bytes are
// kept and `out` moves past them, the partial byte and the rest are
// rewritten by the next store. So after any store the bytes from the first
// one of a stretch of codes up to and including `out` hold all of that
// stretch's bits.
// REQUIRES: 8 writable bytes beyond the last byte a code reaches.
struct Packer {
  std::uint8_t* out;
  std::uint64_t bits;  // pending bits: only the low `count` ones may be set
  int count;           // 0..7

  // Appends the 12-bit codes [m, end), four at a time.
  void PutCodes(const std::uint16_t* m, const std::uint16_t* const end) {
    for (; end - m >= 4; m += 4) {
      Put(static_cast<std::uint64_t>(m[0]) | static_cast<std::uint64_t>(m[1]) << 12 |
              static_cast<std::uint64_t>(m[2]) << 24 | static_cast<std::uint64_t>(m[3]) << 36,
          48);
    }
    for (; m < end; ++m) Put(*m, gif::kMaxCodeWidth);
  }

  // REQUIRES: code < 2^width, width <= 56.
  void Put(std::uint64_t code, int width) {
    bits |= code << count;
    count += width;
    StoreLittle64(out, bits);
    out += count >> 3;
    bits >>= count & ~7;
    count &= 7;
  }

  // Appends the first `n` bits of `from` (bit 0 of byte 0 first). Reads
  // whole eight-byte words: up to n / 8 + 8 bytes of `from`.
  void PutBits(const std::uint8_t* from, std::size_t n) {
    constexpr std::uint64_t kLow56 = (std::uint64_t{1} << 56) - 1;
    for (; n >= 56; n -= 56, from += 7) {
      bits |= (LoadLittle64(from) & kLow56) << count;
      StoreLittle64(out, bits);
      out += 7;
      bits >>= 56;
    }
    if (n > 0) {
      bits |= (LoadLittle64(from) & ((std::uint64_t{1} << n) - 1)) << count;
      count += static_cast<int>(n);
      StoreLittle64(out, bits);
      out += count >> 3;
      bits >>= count & ~7;
      count &= 7;
    }
  }
};

// The bytes of a code stream as a Packer fills them: a growing buffer and
// the bits not yet stored whole.
class CodeBytes {
 public:
  void Clear() {
    size_ = 0;
    bits_ = 0;
    count_ = 0;
  }

  // Room for `codes` more codes.
  void Reserve(std::size_t codes) {
    // Each code takes at most 12 bits; 16 more bytes for the unaligned
    // stores and for reading bits back.
    const std::size_t need = size_ + codes * 2 + 16;
    if (raw_.size() < need) raw_.resize(std::max(need, raw_.size() * 2));
  }

  // A packer that goes on where the last one kept stopped. REQUIRES: room
  // reserved for what it will write.
  Packer MakePacker() { return Packer{raw_.data() + size_, bits_, count_}; }
  void Keep(const Packer& packer) {
    size_ = static_cast<std::size_t>(packer.out - raw_.data());
    bits_ = packer.bits;
    count_ = packer.count;
  }

  // Ends the stream: the last partial byte, its unused high bits 0, counts.
  void Finish() {
    if (count_ > 0) ++size_;
    bits_ = 0;
    count_ = 0;
  }

  // Cuts the finished stream (Finish) into GIF sub-blocks where it stands,
  // without a second buffer: each block of up to `most` bytes after its
  // size byte, every one full but the last, then `terminator`. Returns them;
  // the stream is then gone (Clear comes next).
  std::span<const std::uint8_t> CutIntoSubBlocks(std::size_t most, std::uint8_t terminator) {
    const std::size_t blocks = (size_ + most - 1) / most;
    const std::size_t total = size_ + blocks + 1;
    if (raw_.size() < total) raw_.resize(total);
    // From the last block to the first: block k moves up by the k size
    // bytes before it and its own, over bytes already moved.
    for (std::size_t k = blocks; k-- > 0;) {
      const std::size_t at = k * most;
      const std::size_t n = std::min(most, size_ - at);
      std::memmove(raw_.data() + at + k + 1, raw_.data() + at, n);
      raw_[at + k] = static_cast<std::uint8_t>(n);
    }
    raw_[total - 1] = terminator;
    Clear();
    return {raw_.data(), total};
  }

  // The whole bytes so far (with Finish, all of them): data()[0..size()).
  const std::uint8_t* data() const { return raw_.data(); }
  std::size_t size() const { return size_; }
  // Bits of the partial byte after them (0..7).
  int pending_bits() const { return count_; }
  // Forgets the whole bytes, keeping the partial one.
  void DropWhole() {
    if (size_ == 0) return;
    raw_[0] = raw_[size_];
    size_ = 0;
  }

 private:
  std::vector<std::uint8_t> raw_;
  std::size_t size_ = 0;
  std::uint64_t bits_ = 0;
  int count_ = 0;
};

}  // namespace zorella::lzw
