#pragma once

// The compact encoder's search of clear points: where a stream whose table
// has just filled is best cleared, priced by greedy counts of the pixels
// that follow each point tried.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "gif/compact_encoder.h"
#include "gif/compact_parse.h"
#include "gif/gif_format.h"
#include "gif/lzw_codes.h"

namespace zorella::compact {

// The quick estimate for trying clear points: the bits of pixels
// [from, stop) encoded greedily from a fresh table, clearing it whenever it
// is full (clear codes included); the string that reaches `stop` is
// finished. Only the codes are counted: their widths follow from their
// number. A count gives up, returning more than its limit, once it is clear
// that it passes the limit (at some point after it does).
//
// Use: Start, then any number of StepSideBySide, then Finish.
class GreedyCount {
 public:
  GreedyCount() : next_(lzw::kTableEntries), used_(gif::kMaxCodes) {
    for (std::size_t i = 0; i < next_.size(); ++i) next_[i] = MissEntry(i);
  }

  void Start(const std::uint8_t* from) {
    ClearTable();
    clears_ = 0;
    current_ = *from & lzw::kPixelMask;
    p_ = from + 1;
  }

  // Bits of the codes written so far.
  std::size_t bits() const;
  const std::uint8_t* position() const { return p_; }

  // Finishes the count one code after another.
  std::size_t Finish(const std::uint8_t* stop, const std::uint8_t* end, std::size_t limit) {
    std::uint16_t* const next = next_.data();
    const std::uint8_t* p = p_;
    std::uint32_t current = current_;
    for (;;) {
      if (p == end) break;
      const std::uint32_t i = Index(current, *p);
      const std::uint32_t found = next[i];
      if (found >= kFirstAdded) {
        current = found >> 1;
        ++p;
        continue;
      }
      if (p >= stop || bits() + lzw::CodeWidthAt(next_code_) > limit) break;
      next[i] = static_cast<std::uint16_t>(next_code_ << 1);
      used_[used_count_++] = i;
      if (++next_code_ == gif::kMaxCodes) {
        ++clears_;
        ClearTable();
      }
      current = *p++ & lzw::kPixelMask;
    }
    p_ = p;
    current_ = current;
    return bits() + static_cast<std::size_t>(lzw::CodeWidthAt(next_code_));
  }

  // `steps` pixels of two counts at once, where neither reaches its stop:
  // the two lookups of a step do not wait for each other, and nothing
  // branches on them. REQUIRES: both counts have at least `steps` pixels
  // left before their stop; every pixel is below 128 (no mask here).
  static void StepSideBySide(GreedyCount& a, GreedyCount& b, std::size_t steps);
  // The same for one count: `steps` pixels without a branch on them.
  // REQUIRES: at least `steps` pixels left before its stop.
  void StepAlone(std::size_t steps);

 private:
  struct Walk;
  // StepSideBySide of counts[0..n) while no table fills, but maybe at the
  // last step; then the full tables are cleared.
  template <std::size_t n>
  static void StepTogether(GreedyCount* const (&counts)[n], std::size_t steps);

  static std::uint32_t Index(std::uint32_t prefix, std::uint32_t pixel) {
    return lzw::TableIndex(prefix, pixel & lzw::kPixelMask);
  }

  // The table is laid out as in lzw_codes.h, but an entry holds the code to
  // go on with doubled (the offset of its entry in bytes from the start of
  // a row), and for a string not in the table that code is the pixel:
  // below kFirstAdded, where every string added is above. So a step waits
  // for its load alone, and the load needs no scaled index.
  static constexpr std::uint32_t kFirstAdded = gif::kFirstFreeCode << 1;
  static std::uint16_t MissEntry(std::size_t index) {
    return static_cast<std::uint16_t>((index >> gif::kMaxCodeWidth) << 1);
  }

  void ClearTable() {
    for (std::size_t k = 0; k < used_count_; ++k) next_[used_[k]] = MissEntry(used_[k]);
    used_count_ = 0;
    next_code_ = gif::kFirstFreeCode;
  }

  std::vector<std::uint16_t> next_;  // the code table (MissEntry)
  std::vector<std::uint32_t> used_;  // entries of next_ set: used_[0..used_count_)
  std::size_t used_count_ = 0;
  std::uint32_t next_code_ = gif::kFirstFreeCode;
  std::size_t clears_ = 0;
  std::uint32_t current_ = 0;
  const std::uint8_t* p_ = nullptr;
};

// Chooses where a stream clears its table once it is full: there, or at
// the point among those tried around it that gives the fewest bits up to a
// horizon (CompactOptions: clear_candidates points before and after,
// clear_stride, clear_horizon). Keeps its tables from frame to frame. Not
// thread-safe.
class ClearPointSearch {
 public:
  // `full` is where the stream's table became full, `marks` the points of
  // the stream around it (the first at or past each multiple of the step
  // between points; the last one may be the end of the frame), `reach` how
  // far from `full` points are tried (clear_candidates steps). Returns the
  // point to clear at: `full` itself, or one of `marks`.
  Mark Choose(const CompactOptions& options, std::span<const std::uint8_t> pixels, const Mark& full,
              const std::vector<Mark>& marks, std::size_t reach);

 private:
  // The bits up to the horizon with a clear at *a and at *b (either may be
  // null: nothing is computed for it), each exact up to `bound` and above
  // it otherwise; the two greedy counts run side by side.
  void Costs(const Mark* a, const Mark* b, std::size_t bound, std::size_t out[2]);
  // Prices the candidates i and j not tried yet (either may be out of
  // range) together, each exact up to the best cost so far.
  void TryTwo(std::size_t i, std::size_t j);
  // Makes candidate k the best when it costs less.
  void Consider(std::size_t k);

  const CompactOptions* options_ = nullptr;
  std::span<const std::uint8_t> pixels_;
  std::size_t horizon_ = 0;
  std::vector<Mark> candidates_;
  std::vector<std::size_t> tried_;  // cost of each candidate, kNone until tried
  std::size_t best_cost_ = kNone;
  std::size_t centre_ = kNone;       // the best candidate so far, kNone for `full`
  std::vector<GreedyCount> counts_;  // two, once needed
};

}  // namespace zorella::compact
