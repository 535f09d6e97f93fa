#pragma once

// The compact encoder's parse: the string table as both ends of the stream
// keep it, the choice of each code with a lookahead, and a run of codes from
// a fresh table. Used by CompactLzwEncoder (and its clear-point search);
// nothing here writes bytes.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "gif/compact_encoder.h"
#include "gif/gif_format.h"
#include "gif/lzw_codes.h"

namespace zorella::compact {

inline constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// A string of the table found at some position.
struct Found {
  std::size_t length = 0;  // 0: not known
  int code = 0;
};

// The longest string a table can hold: one pixel more per code added.
constexpr std::size_t kMaxStringLength = gif::kMaxCodes - gif::kFirstFreeCode + 1;

// The string table as both ends of the stream keep it. Codes 0..127 are the
// single indexes; every code written adds one more string (the string just
// written followed by the first index of the next one) until 4095 exists.
class CodeTable {
 public:
  CodeTable() : next_(lzw::kTableEntries, kMiss) { used_.reserve(gif::kMaxCodes); }

  void Reset() {
    for (const std::uint32_t i : used_) next_[i] = kMiss;
    used_.clear();
    next_code_ = gif::kFirstFreeCode;
    width_ = gif::kFirstCodeWidth;
  }

  // Width in bits of the next code written.
  int width() const { return width_; }
  bool full() const { return next_code_ >= gif::kMaxCodes; }

  // The length (at least 1) of the longest string at `p` that has a code,
  // and that code.
  std::size_t Match(const std::uint8_t* p, const std::uint8_t* end, int* code) const {
    *code = static_cast<int>(*p & lzw::kPixelMask);
    return Extend(p, end, 1, code);
  }

  // Match continued: p[0..length) is a string with code *code; returns the
  // length of the longest string at p that extends it, and its code.
  std::size_t Extend(const std::uint8_t* p, const std::uint8_t* end, std::size_t length,
                     int* code) const {
    const std::uint8_t* q = p + length;
    int c = *code;
    while (q < end) {
      const int n = next_[Index(c, *q)];
      if (n == kMiss) break;
      c = n >> 1;
      ++q;
    }
    *code = c;
    return static_cast<std::size_t>(q - p);
  }

  // Match at b, b - 1, ..., b - (walks - 1) at once: the walks are
  // independent, so stepping them side by side lets their loads overlap
  // where one walk after the other waits for each load in turn. out[j] is
  // Match(b - j, end). REQUIRES: 1 <= walks <= kWalks, b - 2 is inside
  // the frame (stopped walks still read there), end - b > kMaxStringLength
  // (no walk can reach end), and every pixel is below 128 (no mask here).
  static constexpr int kWalks = 4;
  void MatchSideBySide(const std::uint8_t* b, int walks, Found* out) const;

  // The code of the string of `code` without its last `drop` pixels.
  // REQUIRES: drop < the length of that string.
  int Shortened(int code, std::size_t drop) const {
    for (; drop > 0; --drop) code = prefixes_[code];
    return code;
  }

  // The code of the string p[0..length). REQUIRES: it has one.
  int CodeOf(const std::uint8_t* p, std::size_t length) const {
    int c = static_cast<int>(p[0] & lzw::kPixelMask);
    for (std::size_t i = 1; i < length; ++i) c = next_[Index(c, p[i])] >> 1;
    return c;
  }

  // What the decoder does for the code just written: the string of `code`
  // followed by *following (null at the end of the frame) becomes the next
  // code, and the width grows once that code is 2^width. A string the table
  // already has keeps its first code; the new one is spent all the same.
  void Advance(int code, const std::uint8_t* following) {
    if (next_code_ >= gif::kMaxCodes) return;
    if (following != nullptr) {
      const std::uint32_t i = Index(code, *following);
      if (next_[i] == kMiss) {
        next_[i] = static_cast<std::uint16_t>(next_code_ << 1);
        lengths_[next_code_] = static_cast<std::uint16_t>(lengths_[code] + 1);
        prefixes_[next_code_] = static_cast<std::uint16_t>(code);
        used_.push_back(i);
      }
    }
    width_ = lzw::WidthAfterAdding(static_cast<std::uint32_t>(next_code_), width_);
    ++next_code_;
  }

 private:
  // Bits above the 7 of an index are dropped here (and where a single
  // index becomes a code), so that no input reaches outside.
  static std::uint32_t Index(int prefix, int pixel) {
    return lzw::TableIndex(static_cast<std::uint32_t>(prefix),
                           static_cast<std::uint32_t>(pixel) & lzw::kPixelMask);
  }

  // An entry holds the code of its string doubled, the offset of the
  // code's entry in bytes from the start of a row: a walk's load waits for
  // no scaling of its index. The entry of a string not in the table is the
  // clear code's: no string's code is the clear code, so the entries of the
  // clear code as a prefix are never set, and a walk that reads kMiss reads
  // kMiss from then on, whatever the pixels. Every string added has a code
  // above it.
  static constexpr std::uint16_t kMiss = gif::kClearCode << 1;

  // The code table laid out as in lzw_codes.h, every entry of a string
  // not in the table kMiss.
  std::vector<std::uint16_t> next_;
  // Pixels of each code's string (1 for the single indexes); only the codes
  // added since Reset are meaningful above those.
  std::vector<std::uint16_t> lengths_ = std::vector<std::uint16_t>(gif::kMaxCodes, 1);
  // The code of each code's string without its last pixel (the codes added
  // since Reset).
  std::vector<std::uint16_t> prefixes_ = std::vector<std::uint16_t>(gif::kMaxCodes, 0);
  std::vector<std::uint32_t> used_;  // entries of next_ set since Reset
  int next_code_ = gif::kFirstFreeCode;
  int width_ = gif::kFirstCodeWidth;
};

// The next code at p: the longest string, unless a shorter one lets the
// code after it reach further (one-step lookahead, "flexible parsing").
// `known` is the longest string at p as the table stood before the last
// code was added, or nothing. Returns the string taken, and in *after the
// longest string at its end with the table as it stands now (or nothing).
Found ChooseString(const CodeTable& table, const CompactOptions& options, const std::uint8_t* p,
                   const std::uint8_t* end, Found known, Found* after);

// A point between two codes of a run.
struct Mark {
  std::size_t position = 0;  // pixels before it
  std::size_t bits = 0;      // bits of the run's codes before it
  std::size_t codes = 0;     // the run's codes before it
  int width = 0;             // width of the code that follows it
};

struct Run {
  std::size_t bits = 0;
  std::size_t end = 0;  // position where it stopped
  Mark full;            // where the table became full; full.position == kNone if it did not
};

// What a run records besides counting bits.
struct RunRecord {
  std::vector<std::uint32_t>* codes = nullptr;  // code | width << 16, in order
  std::vector<Mark>* marks = nullptr;           // the first point at or past each multiple
  std::size_t mark_step = 0;                    // of mark_step (from the frame's start)
  // Points of another stream in order (position and bits): the run gives
  // up, stopping early, once it is past one of them with more than an
  // eighth more bits than that stream had there.
  const std::vector<Mark>* keep_up = nullptr;
};

// Encodes pixels[from..) with `table`, starting fresh. Stops at the first
// point at or past `stop`, or `past_full` pixels after the table became
// full, or at the end. With `clear_when_full` it clears the table each time
// it is full and goes on (counting the clear codes), otherwise it goes on
// with the full table. Gives up once its codes take more than `limit` bits.
Run Encode(CodeTable& table, const CompactOptions& options, const std::uint8_t* pixels,
           std::size_t count, std::size_t from, std::size_t stop, std::size_t past_full,
           bool clear_when_full, const RunRecord& record, std::size_t limit = kNone);

}  // namespace zorella::compact
