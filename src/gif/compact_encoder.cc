#include "gif/compact_encoder.h"

#include <algorithm>
#include <vector>

#include "gif/compact_clear_points.h"
#include "gif/compact_parse.h"
#include "gif/gif_format.h"
#include "gif/lzw_codes.h"

namespace zorella {
namespace {

using compact::ClearPointSearch;
using compact::CodeTable;
using compact::kNone;
using compact::Mark;
using compact::Run;
using compact::RunRecord;

// Narrow frames still try clear points this many pixels apart.
constexpr std::size_t kMinClearStep = 256;
// Frames whose stream clears more often than this are not tried without
// clearing: one table does not keep up there, but it stays close for
// several tables' worth of pixels, so the trial would cost a good share of
// the frame's time.
constexpr int kMaxClearsToTryNone = 8;

}  // namespace

struct CompactLzwEncoder::State {
  explicit State(CompactOptions o) : options(std::move(o)) {}

  CompactOptions options;
  ByteSink* sink = nullptr;
  std::vector<std::uint8_t> rows;        // the rows fed so far
  std::span<const std::uint8_t> pixels;  // the frame being encoded
  std::size_t width = 0;

  CodeTable table;  // the stream's own
  ClearPointSearch search;
  std::vector<std::uint32_t> codes;  // of a run: code | width << 16
  std::vector<Mark> marks;
  std::vector<Mark> clear_points;  // where the stream clears, and its bits before
  lzw::CodeBytes bytes;            // the code stream

  std::size_t code_bits = 0;
  int clears = 0;

  void StartStream() {
    bytes.Clear();
    code_bits = 0;
    clears = 0;
    Put(gif::kClearCode, gif::kFirstCodeWidth);
  }

  void Put(int code, int code_width) {
    bytes.Reserve(1);
    lzw::Packer packer = bytes.MakePacker();
    packer.Put(static_cast<std::uint64_t>(code), code_width);
    bytes.Keep(packer);
    code_bits += static_cast<std::size_t>(code_width);
  }

  // The first `count` codes of the last run.
  void PutCodes(std::size_t count) {
    bytes.Reserve(count);
    lzw::Packer packer = bytes.MakePacker();
    for (std::size_t i = 0; i < count; ++i) {
      const int code_width = static_cast<int>(codes[i] >> 16);
      packer.Put(codes[i] & 0xFFFF, code_width);
      code_bits += static_cast<std::size_t>(code_width);
    }
    bytes.Keep(packer);
  }

  void EncodeClearing();
  void TryOneTable();
  void Finish();
};

// The stream that clears its table where the search says, from the first
// clear code to the end code.
void CompactLzwEncoder::State::EncodeClearing() {
  const std::size_t count = pixels.size();
  clear_points.clear();
  StartStream();
  const std::size_t step = std::max(width, kMinClearStep);
  const std::size_t reach =
      options.clear_candidates > 0 ? static_cast<std::size_t>(options.clear_candidates) * step : 0;
  std::size_t start = 0;
  int end_width = gif::kFirstCodeWidth;
  while (start < count) {
    codes.clear();
    marks.clear();
    const RunRecord record{&codes, options.clear_candidates > 0 ? &marks : nullptr, step};
    const Run run =
        compact::Encode(table, options, pixels.data(), count, start, count, reach, false, record);
    if (run.full.position == kNone || run.full.position >= count) {
      // The frame ends before the table is full: no clear needed.
      PutCodes(codes.size());
      end_width = table.width();
      break;
    }
    Mark best = run.full;
    if (options.clear_candidates > 0) {
      if (run.end >= count) marks.push_back(Mark{count, run.bits, codes.size(), table.width()});
      best = search.Choose(options, pixels, run.full, marks, reach);
    }
    PutCodes(best.codes);
    if (best.position >= count) {
      end_width = best.width;
      break;
    }
    clear_points.push_back(Mark{best.position, code_bits, 0, 0});
    Put(gif::kClearCode, best.width);
    ++clears;
    start = best.position;
  }
  Put(gif::kEndCode, end_width);
}

// Small or simple frames may do better never clearing at all, as the
// default stream does; that is tried too, as long as it keeps up (with the
// whole stream so far and near the stream at its clear points), and taken
// when it is shorter.
void CompactLzwEncoder::State::TryOneTable() {
  const std::size_t count = pixels.size();
  const std::size_t clearing_bits = code_bits;
  const std::size_t fixed = gif::kFirstCodeWidth + gif::kMaxCodeWidth;
  if (clears == 0 || clears > kMaxClearsToTryNone || clearing_bits <= fixed) return;
  codes.clear();
  const Run frozen =
      compact::Encode(table, options, pixels.data(), count, 0, count, kNone, false,
                      RunRecord{&codes, nullptr, 0, &clear_points}, clearing_bits - fixed);
  if (frozen.end < count || frozen.bits + gif::kFirstCodeWidth + table.width() >= clearing_bits) {
    return;
  }
  StartStream();
  PutCodes(codes.size());
  Put(gif::kEndCode, table.width());
}

// The frame's image data: the code stream cut into sub-blocks of up to 255
// bytes, each after its size byte, every one full but the last; then the
// block terminator.
void CompactLzwEncoder::State::Finish() {
  EncodeClearing();
  TryOneTable();
  bytes.Finish();
  sink->Append(bytes.CutIntoSubBlocks(gif::kMaxSubBlockSize, gif::kBlockTerminator));
  sink = nullptr;
  pixels = {};
}

CompactLzwEncoder::CompactLzwEncoder(CompactOptions options)
    : state_(std::make_unique<State>(std::move(options))) {}
CompactLzwEncoder::~CompactLzwEncoder() = default;

void CompactLzwEncoder::BeginImageData(ByteSink& sink) {
  state_->sink = &sink;
  state_->rows.clear();
  state_->width = 0;
}

void CompactLzwEncoder::EncodeRow(std::span<const std::uint8_t> pixels) {
  State& s = *state_;
  if (s.width == 0) s.width = pixels.size();
  const std::size_t at = s.rows.size();
  s.rows.insert(s.rows.end(), pixels.begin(), pixels.end());
  // The walks index their tables by the pixels as they are (see EncodeFrame).
  for (std::size_t i = at; i < s.rows.size(); ++i) s.rows[i] &= lzw::kPixelMask;
}

void CompactLzwEncoder::EndImageData() {
  State& s = *state_;
  s.pixels = s.rows;
  s.Finish();
}

void CompactLzwEncoder::EncodeFrame(std::span<const std::uint8_t> pixels, std::size_t width,
                                    ByteSink& sink) {
  State& s = *state_;
  s.sink = &sink;
  s.width = width;
  // The walks index their tables by the pixels as they are: a frame with
  // bits above the 7 of an index is encoded from a copy without them.
  std::uint8_t high = 0;
  for (const std::uint8_t v : pixels) high |= v;
  if ((high & ~lzw::kPixelMask) != 0) {
    s.rows.assign(pixels.begin(), pixels.end());
    for (std::uint8_t& v : s.rows) v &= lzw::kPixelMask;
    s.pixels = s.rows;
  } else {
    s.pixels = pixels;
  }
  s.Finish();
}

std::size_t CompactLzwEncoder::last_code_bits() const { return state_->code_bits; }
int CompactLzwEncoder::last_clear_count() const { return state_->clears; }

}  // namespace zorella
