#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "shared/byte_sink.h"

namespace zorella {

// How hard the compact encoder looks for a shorter code stream. The
// defaults are what pictures use; the other values buy smaller files with
// more time, or less time with larger files, and bench/compact_bench.cc
// measures what each is worth.
struct CompactOptions {
  // Besides the longest string in the table, how many shorter ones the
  // parser tries as the next code: it takes the one after which the code
  // that follows reaches furthest. 0 is plain greedy LZW.
  int lookahead = 3;
  // While the table still grows, a shorter string costs a table entry (the
  // decoder adds one for every code), so it is taken only when it reaches
  // this many pixels further than the longest one. With the table full it is
  // taken whenever it reaches further.
  int lookahead_gain = 3;
  // Where the table is cleared. 0: as soon as it is full. n > 0: the
  // encoder also tries clearing at up to n points before and n points after
  // the moment it is full (one point per row, or per 256 pixels for narrow
  // frames) and keeps the point that gives the fewest bits up to
  // `clear_horizon` pixels past the last one tried.
  int clear_candidates = 4;
  int clear_horizon = 1000;
  // The points tried: every `clear_stride`-th of them, then halving the
  // stride around the best so far (1: every point).
  int clear_stride = 2;
  // How a point tried is priced: empty, by a greedy count of the pixels
  // from it to the horizon from a fresh table (two points side by side);
  // otherwise by this, given the frame's pixels (each below 128) and the
  // stretch [from, to), which returns its bits from a fresh table, clear
  // codes included. The benchmarks price points with the lookahead parse
  // itself (compact_parse.h) to see what the greedy count leaves.
  std::function<std::size_t(std::span<const std::uint8_t> pixels, std::size_t from, std::size_t to)>
      trial_bits;
};

// Compresses the colour indexes (0..127) of one frame into GIF image data
// with minimum code size 7, as small as it can find: an LZW code stream
// that clears its table where that pays and chooses its strings with a
// lookahead, cut into sub-blocks of up to gif::kMaxSubBlockSize bytes
// (every one full but the last) and ended by the block terminator. Every
// standard GIF decoder decodes it: codes are only ever strings of the
// decoder's own table, widths grow from 8 to 12 bits exactly as the decoder
// expects, a full table stays in use until the next clear code.
//
// Where to clear: the table is cleared as soon as it is full, or with
// clear_candidates at the best of the points tried around the moment it
// fills (ClearPointSearch, compact_clear_points.h); or never, when a single
// table does better for the whole frame (small frames often do).
//
// The frame's minimum code size byte belongs to the frame head
// (WriteFrameHead with FirstSubBlock::kInData); the data written here start
// with the first sub-block's size byte.
//
// Use per frame: BeginImageData, EncodeRow for each row top to bottom,
// EndImageData; or EncodeFrame with the whole frame. The encoder does all
// the work at the frame's end, and appends everything to the sink then; fed
// row by row it keeps a copy of the frame's indexes. The bytes depend only
// on the pixels, the row width and the options. One encoder may serve any
// number of frames in turn; it allocates its tables once: 1 MiB, and 2 MiB
// more the first time it tries clear points. Not thread-safe: one encoder
// per thread.
//
// The work: the parse (compact_parse.h) walks the table from up to
// lookahead + 1 places per code, side by side; each clear point tried is a
// greedy count over the pixels up to the horizon, two counts side by side.
class CompactLzwEncoder {
 public:
  explicit CompactLzwEncoder(CompactOptions options = {});
  ~CompactLzwEncoder();
  CompactLzwEncoder(const CompactLzwEncoder&) = delete;
  CompactLzwEncoder& operator=(const CompactLzwEncoder&) = delete;

  // Starts a frame that goes into `sink`.
  void BeginImageData(ByteSink& sink);

  // Feeds one row's pixels, left to right; every row of a frame has the
  // same length. REQUIRES: between BeginImageData and EndImageData; every
  // value 0..127 (higher bits are ignored).
  void EncodeRow(std::span<const std::uint8_t> pixels);

  // Encodes the frame and appends its image data to the sink.
  void EndImageData();

  // A whole frame at once, `width` pixels a row, row after row: the bytes
  // of BeginImageData, EncodeRow per row and EndImageData, without keeping
  // a copy of the pixels. REQUIRES: not between BeginImageData and
  // EndImageData; width > 0.
  void EncodeFrame(std::span<const std::uint8_t> pixels, std::size_t width, ByteSink& sink);

  // Bits of the last frame's code stream (clear and end codes included),
  // and how many clear codes it holds besides the first one.
  std::size_t last_code_bits() const;
  int last_clear_count() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace zorella
