#include "gif/compact_encoder.h"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

#include "gif/gif_format.h"

namespace zorella {
namespace {

constexpr int kPixelValues = 128;
constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
// Narrow frames still try clear points this many pixels apart.
constexpr std::size_t kMinClearStep = 256;
constexpr std::size_t kMaxSubBlock = 255;
// Frames whose stream clears more often than this are not tried without
// clearing (on the largest job, whose frames clear 0 to 32 times, the ones
// that gain from it clear at most 5 times).
constexpr int kMaxClearsToTryNone = 8;

// The tables are indexed by pixel value, then prefix code (the rows of the
// few values a pattern uses stay in cache). An entry holds the code of the
// string `prefix` followed by the pixel, or for an absent string kMissFlag
// plus the pixel: the code to go on with after a miss. The low bits of an
// entry are the code to go on with either way.
constexpr std::uint32_t kMissFlag = gif::kMaxCodes;
inline std::uint16_t MissEntry(std::size_t index) {
  return static_cast<std::uint16_t>(kMissFlag | index >> gif::kMaxCodeWidth);
}

// Bits of the codes a table writes, which follow from how many codes it
// has: the code written while `next` is the next code to be added is
// CodeWidthAt(next) bits wide (8 up to 256, 9 up to 512, ..., 12 from 2049).
constexpr int CodeWidthAt(int next) {
  int width = gif::kFirstCodeWidth;
  while ((1 << width) < next) ++width;
  return width;
}

// kBitsBefore[n]: the bits of the codes a fresh table writes before its next
// code to add is n (kFirstFreeCode <= n <= kMaxCodes).
constexpr auto kBitsBefore = [] {
  std::array<std::uint32_t, gif::kMaxCodes + 1> sums{};
  for (int n = gif::kFirstFreeCode; n < gif::kMaxCodes; ++n) {
    sums[n + 1] = sums[n] + static_cast<std::uint32_t>(CodeWidthAt(n));
  }
  return sums;
}();

// A whole table's codes and the clear code after them.
constexpr std::size_t kFullTableBits = kBitsBefore[gif::kMaxCodes] + gif::kMaxCodeWidth;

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
  GreedyCount()
      : next_(static_cast<std::size_t>(kPixelValues) * gif::kMaxCodes), used_(gif::kMaxCodes) {
    for (std::size_t i = 0; i < next_.size(); ++i) next_[i] = MissEntry(i);
  }

  void Start(const std::uint8_t* from) {
    ClearTable();
    clears_ = 0;
    current_ = *from & (kPixelValues - 1);
    p_ = from + 1;
  }

  // Bits of the codes written so far.
  std::size_t bits() const { return clears_ * kFullTableBits + kBitsBefore[next_code_]; }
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
      if (found < kMissFlag) {
        current = found;
        ++p;
        continue;
      }
      if (p >= stop || bits() + CodeWidthAt(next_code_) > limit) break;
      next[i] = static_cast<std::uint16_t>(next_code_);
      used_[used_count_++] = i;
      if (++next_code_ == gif::kMaxCodes) {
        ++clears_;
        ClearTable();
      }
      current = *p++ & (kPixelValues - 1);
    }
    p_ = p;
    current_ = current;
    return bits() + static_cast<std::size_t>(CodeWidthAt(next_code_));
  }

  // `steps` pixels of two counts at once, where neither reaches its stop:
  // the two lookups of a step do not wait for each other, and nothing
  // branches on them. REQUIRES: both counts have at least `steps` pixels
  // left before their stop; every pixel is below 128 (no mask here).
  static void StepSideBySide(GreedyCount& a, GreedyCount& b, std::size_t steps);
  // StepSideBySide while neither table fills, but maybe at the last step.
  static void StepBoth(GreedyCount& a, GreedyCount& b, std::size_t steps);

 private:
  static std::uint32_t Index(std::uint32_t prefix, std::uint32_t pixel) {
    return (pixel & (kPixelValues - 1)) << gif::kMaxCodeWidth | prefix;
  }

  void ClearTable() {
    for (std::size_t k = 0; k < used_count_; ++k) next_[used_[k]] = MissEntry(used_[k]);
    used_count_ = 0;
    next_code_ = gif::kFirstFreeCode;
  }

  std::vector<std::uint16_t> next_;  // as CodeTable's
  std::vector<std::uint32_t> used_;  // entries of next_ set: used_[0..used_count_)
  std::size_t used_count_ = 0;
  std::uint32_t next_code_ = gif::kFirstFreeCode;
  std::size_t clears_ = 0;
  std::uint32_t current_ = 0;
  const std::uint8_t* p_ = nullptr;
};

void GreedyCount::StepSideBySide(GreedyCount& a, GreedyCount& b, std::size_t steps) {
  while (steps > 0) {
    // No table fills before the last of these steps (one code a step at
    // most), so the loop below never clears one.
    const std::size_t n = std::min({steps, static_cast<std::size_t>(gif::kMaxCodes - a.next_code_),
                                    static_cast<std::size_t>(gif::kMaxCodes - b.next_code_)});
    StepBoth(a, b, n);
    steps -= n;
    for (GreedyCount* g : {&a, &b}) {
      if (g->next_code_ == gif::kMaxCodes) {
        ++g->clears_;
        g->ClearTable();
      }
    }
  }
}

void GreedyCount::StepBoth(GreedyCount& a, GreedyCount& b, std::size_t steps) {
  // The state in locals, so that the stores into the tables need not be
  // read back.
  struct Local {
    std::uint16_t* next;
    std::uint32_t* used_at;
    std::uint32_t next_code;
    std::uint32_t current;
    const std::uint8_t* p;
  };
  auto load = [](GreedyCount& g) {
    return Local{g.next_.data(), g.used_.data() + g.used_count_, g.next_code_, g.current_, g.p_};
  };
  auto keep = [](const Local& l, GreedyCount& g) {
    g.used_count_ = static_cast<std::size_t>(l.used_at - g.used_.data());
    g.next_code_ = l.next_code;
    g.current_ = l.current;
    g.p_ = l.p;
  };
  // One pixel: the entry is written whether the string was missing (the
  // new code) or not (the code it holds).
  auto step = [](Local& l) {
    const std::uint32_t pixel = *l.p++;
    const std::uint32_t i = Index(l.current, pixel);
    const std::uint32_t found = l.next[i];
    // Arithmetic rather than conditions, which the compiler would turn
    // into a branch that fails on every code.
    const std::uint32_t miss = found >> gif::kMaxCodeWidth;
    const std::uint32_t mask = 0u - miss;
    l.next[i] = static_cast<std::uint16_t>(found ^ ((found ^ l.next_code) & mask));
    *l.used_at = i;
    l.used_at += miss;
    l.next_code += miss;
    l.current = found & (gif::kMaxCodes - 1);
  };
  Local x = load(a);
  Local y = load(b);
  for (std::size_t k = 0; k < steps; ++k) {
    step(x);
    step(y);
  }
  keep(x, a);
  keep(y, b);
}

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
  CodeTable() : next_(static_cast<std::size_t>(kPixelValues) * gif::kMaxCodes) {
    for (std::size_t i = 0; i < next_.size(); ++i) next_[i] = MissEntry(i);
    used_.reserve(gif::kMaxCodes);
  }

  void Reset() {
    for (const std::uint32_t i : used_) next_[i] = MissEntry(i);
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
    *code = *p & (kPixelValues - 1);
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
      if (n >= static_cast<int>(kMissFlag)) break;
      c = n;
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
    int c = p[0] & (kPixelValues - 1);
    for (std::size_t i = 1; i < length; ++i) c = next_[Index(c, p[i])];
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
      if (next_[i] >= kMissFlag) {
        next_[i] = static_cast<std::uint16_t>(next_code_);
        lengths_[next_code_] = static_cast<std::uint16_t>(lengths_[code] + 1);
        prefixes_[next_code_] = static_cast<std::uint16_t>(code);
        used_.push_back(i);
      }
    }
    if (next_code_ == (1 << width_)) ++width_;
    ++next_code_;
  }

 private:
  // Index value first: the rows of the few values a pattern uses stay in
  // cache. Bits above the 7 of an index are dropped here (and where a
  // single index becomes a code), so that no input reaches outside.
  static std::uint32_t Index(int prefix, int pixel) {
    return static_cast<std::uint32_t>(pixel & (kPixelValues - 1)) * gif::kMaxCodes +
           static_cast<std::uint32_t>(prefix);
  }

  std::vector<std::uint16_t> next_;  // by (index, prefix): a code or MissEntry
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

void CodeTable::MatchSideBySide(const std::uint8_t* b, int walks, Found* out) const {
  static_assert(kWalks == 4);
  const std::uint16_t* const next = next_.data();
  // Each walk goes on past its first miss (from the pixel that missed, as
  // the entry says) until all have missed; `found` keeps its code before
  // the first miss, the string it found. The walks step without a branch
  // on what they find, and the code each step waits for is the entry's low
  // bits. Walks past `walks` start stopped (from b[0]; what they read
  // does not matter).
  std::uint32_t c[kWalks];
  std::uint32_t found[kWalks];
  bool stop[kWalks];
  for (int j = 0; j < kWalks; ++j) {
    stop[j] = j >= walks;
    c[j] = b[stop[j] ? 0 : -j] & (kPixelValues - 1);
    found[j] = c[j];
  }
  auto step = [next](const std::uint8_t* q, std::uint32_t& code, std::uint32_t& kept,
                     bool& stopped) {
    const std::uint32_t n = next[static_cast<std::uint32_t>(*q) << gif::kMaxCodeWidth | code];
    kept = stopped ? kept : code;
    stopped |= n >= kMissFlag;
    code = n & (gif::kMaxCodes - 1);
  };
  std::uint32_t c0 = c[0], c1 = c[1], c2 = c[2], c3 = c[3];
  std::uint32_t f0 = found[0], f1 = found[1], f2 = found[2], f3 = found[3];
  bool s0 = stop[0], s1 = stop[1], s2 = stop[2], s3 = stop[3];
  for (const std::uint8_t* q = b + 1; !(s0 && s1 && s2 && s3); ++q) {
    step(q, c0, f0, s0);
    step(q - 1, c1, f1, s1);
    step(q - 2, c2, f2, s2);
    step(q - 3, c3, f3, s3);
  }
  const std::uint32_t all[kWalks] = {f0, f1, f2, f3};
  for (int j = 0; j < walks; ++j) out[j] = Found{lengths_[all[j]], static_cast<int>(all[j])};
}

// The next code at p: the longest string, unless a shorter one lets the
// code after it reach further (one-step lookahead, "flexible parsing").
// `known` is the longest string at p as the table stood before the last
// code was added, or nothing. Returns the string taken, and in *after the
// longest string at its end with the table as it stands now (or nothing).
Found ChooseString(const CodeTable& table, const CompactOptions& options, const std::uint8_t* p,
                   const std::uint8_t* end, Found known, Found* after) {
  Found longest = known;
  // The table has grown by at most one string since: only the end can reach further.
  longest.length = known.length > 0 ? table.Extend(p, end, known.length, &longest.code)
                                    : table.Match(p, end, &longest.code);
  *after = Found{};
  if (options.lookahead <= 0 || longest.length < 2 || p + longest.length >= end) return longest;
  const std::size_t gain = table.full() ? 0 : static_cast<std::size_t>(options.lookahead_gain);
  const std::size_t extra =
      std::min(static_cast<std::size_t>(options.lookahead), longest.length - 1);
  const bool far_from_end = static_cast<std::size_t>(end - (p + longest.length)) > kMaxStringLength;
  if (options.side_by_side && extra < CodeTable::kWalks && far_from_end) {
    // The same choice as below, from the walks side by side.
    Found reached[CodeTable::kWalks];
    table.MatchSideBySide(p + longest.length, static_cast<int>(extra) + 1, reached);
    std::size_t best = longest.length + reached[0].length;
    std::size_t take = longest.length;
    *after = reached[0];
    for (std::size_t j = 1; j <= extra; ++j) {
      const std::size_t reach = longest.length - j + reached[j].length;
      if (reach > best + gain) {
        best = reach;
        take = longest.length - j;
        *after = reached[j];
      }
    }
    if (take == longest.length) return longest;
    return Found{take, table.Shortened(longest.code, longest.length - take)};
  }
  Found next;
  next.length = table.Match(p + longest.length, end, &next.code);
  std::size_t best = longest.length + next.length;
  std::size_t take = longest.length;
  *after = next;
  const std::size_t shortest = longest.length > static_cast<std::size_t>(options.lookahead)
                                   ? longest.length - options.lookahead
                                   : 1;
  for (std::size_t length = longest.length - 1; length >= shortest; --length) {
    next.length = table.Match(p + length, end, &next.code);
    const std::size_t reach = length + next.length;
    if (reach > best + gain) {
      best = reach;
      take = length;
      *after = next;
    }
  }
  if (take == longest.length) return longest;
  return Found{take, table.CodeOf(p, take)};
}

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
           bool clear_when_full, const RunRecord& record, std::size_t limit = kNone) {
  table.Reset();
  Run run;
  run.full.position = kNone;
  const std::uint8_t* const end = pixels + count;
  std::size_t p = from;
  std::size_t next_mark =
      record.marks != nullptr ? (from / record.mark_step + 1) * record.mark_step : kNone;
  std::size_t codes = 0;
  Found known;
  std::size_t next_keep = 0;
  const std::size_t keep_count = record.keep_up != nullptr ? record.keep_up->size() : 0;
  while (p < stop && p < count && run.bits <= limit) {
    if (next_keep < keep_count && p >= (*record.keep_up)[next_keep].position) {
      const std::size_t theirs = (*record.keep_up)[next_keep++].bits;
      if (run.bits > theirs + theirs / 8) break;
    }
    Found after;
    const Found taken = ChooseString(table, options, pixels + p, end, known, &after);
    const int code = taken.code;
    const std::size_t length = taken.length;
    const int width = table.width();
    run.bits += static_cast<std::size_t>(width);
    if (record.codes != nullptr) {
      record.codes->push_back(static_cast<std::uint32_t>(code) | static_cast<std::uint32_t>(width)
                                                                     << 16);
    }
    ++codes;
    const bool was_full = table.full();
    p += length;
    table.Advance(code, p < count ? pixels + p : nullptr);
    known = after;
    if (!was_full && table.full()) {
      if (clear_when_full && p < count) {
        run.bits += static_cast<std::size_t>(table.width());
        table.Reset();
        known = Found{};
      } else if (run.full.position == kNone) {
        run.full = Mark{p, run.bits, codes, table.width()};
        if (past_full != kNone) stop = std::min(stop, p + past_full);
      }
    }
    if (p >= next_mark) {
      record.marks->push_back(Mark{p, run.bits, codes, table.width()});
      next_mark = (p / record.mark_step + 1) * record.mark_step;
    }
  }
  run.end = p;
  return run;
}

// Codes packed least significant bit first.
class BitWriter {
 public:
  void Clear() {
    bytes_.clear();
    bits_ = 0;
    count_ = 0;
  }
  void Put(int code, int width) {
    bits_ |= static_cast<std::uint64_t>(code) << count_;
    count_ += width;
    while (count_ >= 8) {
      bytes_.push_back(static_cast<std::uint8_t>(bits_));
      bits_ >>= 8;
      count_ -= 8;
    }
  }
  void Finish() {
    if (count_ > 0) bytes_.push_back(static_cast<std::uint8_t>(bits_));
    bits_ = 0;
    count_ = 0;
  }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::uint64_t bits_ = 0;
  int count_ = 0;
};

}  // namespace

struct CompactLzwEncoder::State {
  explicit State(CompactOptions o) : options(o) {}

  CompactOptions options;
  ByteSink* sink = nullptr;
  std::vector<std::uint8_t> rows;        // the rows fed so far
  std::span<const std::uint8_t> pixels;  // the frame being encoded
  std::size_t width = 0;

  CodeTable table;                  // the stream's own
  CodeTable scratch;                // for trying what follows a clear point
  std::vector<GreedyCount> counts;  // the same with greedy trials: 2, once needed
  std::vector<std::uint32_t> codes;
  std::vector<Mark> marks;
  std::vector<Mark> candidates;
  std::vector<std::size_t> tried;  // cost of each candidate, kNone until tried
  std::vector<Mark> clear_points;  // where the stream clears, and its bits before
  BitWriter writer;
  std::vector<std::uint8_t> blocks;

  std::size_t code_bits = 0;
  int clears = 0;

  void Put(int code, int code_width) {
    writer.Put(code, code_width);
    code_bits += static_cast<std::size_t>(code_width);
  }

  void PutCodes(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      Put(static_cast<int>(codes[i] & 0xFFFF), static_cast<int>(codes[i] >> 16));
    }
  }

  // The bits that encoding pixels[from..to) fresh takes with the
  // lookahead, clearing whenever the table is full.
  std::size_t FreshBits(std::size_t from, std::size_t to) {
    if (from >= to) return 0;
    return Encode(scratch, options, pixels.data(), pixels.size(), from, to, kNone, true, {}).bits;
  }

  // The bits up to `horizon` with a clear at *a and at *b (either may be
  // null: nothing is computed for it), each exact up to `bound` and above
  // it otherwise. With greedy trials, the two are counted side by side.
  void Costs(const Mark* a, const Mark* b, std::size_t horizon, std::size_t bound,
             std::size_t out[2]);

  void EncodeStream();
  void Finish();
};

void CompactLzwEncoder::State::Costs(const Mark* a, const Mark* b, std::size_t horizon,
                                     std::size_t bound, std::size_t out[2]) {
  const std::uint8_t* const data = pixels.data();
  const std::uint8_t* const end = data + pixels.size();
  const Mark* const marks2[2] = {a, b};
  bool counting[2] = {false, false};
  std::size_t before[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    const Mark* m = marks2[k];
    if (m == nullptr) continue;
    if (m->position >= pixels.size()) {
      out[k] = m->bits;
      continue;
    }
    before[k] = m->bits + static_cast<std::size_t>(m->width);
    out[k] = before[k];
    if (before[k] > bound || m->position >= horizon) continue;
    if (options.trial_lookahead) {
      out[k] += FreshBits(m->position, horizon);
      continue;
    }
    if (counts.empty()) counts.resize(2);
    counts[k].Start(data + m->position);
    counting[k] = true;
  }
  const std::uint8_t* const stop = data + horizon;
  auto limit = [&](int k) { return bound == kNone ? kNone : bound - before[k]; };
  if (counting[0] && counting[1] && options.side_by_side) {
    // Side by side while neither reaches the horizon, looking at the
    // limits now and then.
    constexpr std::size_t kChunk = 1024;
    for (;;) {
      const std::size_t left =
          static_cast<std::size_t>(stop - std::max(counts[0].position(), counts[1].position()));
      if (left == 0) break;
      GreedyCount::StepSideBySide(counts[0], counts[1], std::min(left, kChunk));
      bool over = false;
      for (int k = 0; k < 2; ++k) {
        if (counts[k].bits() > limit(k)) {
          out[k] += counts[k].bits();
          counting[k] = false;
          over = true;
        }
      }
      if (over) break;
    }
  }
  for (int k = 0; k < 2; ++k) {
    if (counting[k]) out[k] += counts[k].Finish(stop, end, limit(k));
  }
}

void CompactLzwEncoder::State::EncodeStream() {
  const std::size_t count = pixels.size();
  const std::uint8_t* const data = pixels.data();
  writer.Clear();
  code_bits = 0;
  clears = 0;
  clear_points.clear();
  Put(gif::kClearCode, gif::kFirstCodeWidth);
  const std::size_t step = std::max(width, kMinClearStep);
  const std::size_t reach =
      options.clear_candidates > 0 ? static_cast<std::size_t>(options.clear_candidates) * step : 0;
  std::size_t start = 0;
  int end_width = gif::kFirstCodeWidth;
  while (start < count) {
    codes.clear();
    marks.clear();
    RunRecord record{&codes, options.clear_candidates > 0 ? &marks : nullptr, step};
    const Run run = Encode(table, options, data, count, start, count, reach, false, record);
    if (run.full.position == kNone || run.full.position >= count) {
      // The frame ends before the table is full: no clear needed.
      PutCodes(codes.size());
      end_width = table.width();
      break;
    }
    // Candidates: the full table itself and the marks around it.
    Mark best = run.full;
    if (options.clear_candidates > 0) {
      const std::size_t full_at = run.full.position;
      const std::size_t horizon =
          std::min(count, full_at + reach + static_cast<std::size_t>(options.clear_horizon));
      // The bits up to `horizon` with a clear at m; anything above
      // `bound` when that is all the caller needs to know.
      if (run.end >= count) {
        marks.push_back(Mark{count, run.bits, codes.size(), table.width()});
      }
      candidates.clear();
      for (const Mark& m : marks) {
        if (m.position + reach >= full_at && m.position != full_at) candidates.push_back(m);
      }
      const std::size_t n = candidates.size();
      tried.assign(n, kNone);
      // Tries the candidates i and j (either may be kNone or out of range)
      // together, each cost exact up to `bound`.
      auto try_two = [&](std::size_t i, std::size_t j, std::size_t bound) {
        const bool do_i = i < n && tried[i] == kNone;
        const bool do_j = j < n && j != i && tried[j] == kNone;
        std::size_t c[2];
        Costs(do_i ? &candidates[i] : nullptr, do_j ? &candidates[j] : nullptr, horizon, bound, c);
        if (do_i) tried[i] = c[0];
        if (do_j) tried[j] = c[1];
      };
      std::size_t stride = static_cast<std::size_t>(std::max(1, options.clear_stride));
      std::size_t centre = kNone;
      std::size_t best_cost;
      {
        // The full table itself, and the first candidate beside it.
        std::size_t c[2];
        Costs(&best, n > 0 ? &candidates[0] : nullptr, horizon, kNone, c);
        best_cost = c[0];
        if (n > 0) {
          tried[0] = c[1];
          if (tried[0] < best_cost) {
            best_cost = tried[0];
            centre = 0;
          }
        }
      }
      for (std::size_t i = stride; i < n; i += 2 * stride) {
        try_two(i, i + stride, best_cost);
        for (const std::size_t k : {i, i + stride}) {
          if (k < n && tried[k] < best_cost) {
            best_cost = tried[k];
            centre = k;
          }
        }
      }
      while (stride > 1 && centre != kNone) {
        stride /= 2;
        const std::size_t around = centre;
        const std::size_t below = around - std::min(around, stride);
        try_two(below, around + stride, best_cost);
        for (const std::size_t i : {below, around + stride}) {
          if (i < n && i != around && tried[i] < best_cost) {
            best_cost = tried[i];
            centre = i;
          }
        }
      }
      if (centre != kNone) best = candidates[centre];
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

  // Small or simple frames may do better never clearing at all, as the
  // default stream does; that is tried too, as long as it keeps up (with
  // the whole stream so far and near the stream at its clear points). A
  // frame the stream needs many tables for is not tried: one table does not
  // keep up there, but it stays close for several tables' worth of pixels,
  // so the trial would cost a good share of the frame's time.
  const std::size_t compact_bits = code_bits;
  codes.clear();
  const std::size_t fixed = gif::kFirstCodeWidth + gif::kMaxCodeWidth;
  if (clears > 0 && clears <= kMaxClearsToTryNone && compact_bits > fixed) {
    const Run frozen = Encode(table, options, data, count, 0, count, kNone, false,
                              RunRecord{&codes, nullptr, 0, &clear_points}, compact_bits - fixed);
    if (frozen.end >= count && frozen.bits + gif::kFirstCodeWidth + table.width() < compact_bits) {
      writer.Clear();
      code_bits = 0;
      clears = 0;
      Put(gif::kClearCode, gif::kFirstCodeWidth);
      PutCodes(codes.size());
      Put(gif::kEndCode, table.width());
    }
  }
  writer.Finish();
}

CompactLzwEncoder::CompactLzwEncoder(CompactOptions options)
    : state_(std::make_unique<State>(options)) {}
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
  // The walks index their tables by the pixels as they are (see Finish).
  for (std::size_t i = at; i < s.rows.size(); ++i) s.rows[i] &= kPixelValues - 1;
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
  if ((high & ~(kPixelValues - 1)) != 0) {
    s.rows.assign(pixels.begin(), pixels.end());
    for (std::uint8_t& v : s.rows) v &= kPixelValues - 1;
    s.pixels = s.rows;
  } else {
    s.pixels = pixels;
  }
  s.Finish();
}

void CompactLzwEncoder::State::Finish() {
  State& s = *this;
  s.EncodeStream();
  const std::vector<std::uint8_t>& raw = s.writer.bytes();
  s.blocks.clear();
  s.blocks.reserve(raw.size() + raw.size() / kMaxSubBlock + 2);
  for (std::size_t at = 0; at < raw.size(); at += kMaxSubBlock) {
    const std::size_t n = std::min(kMaxSubBlock, raw.size() - at);
    s.blocks.push_back(static_cast<std::uint8_t>(n));
    s.blocks.insert(s.blocks.end(), raw.begin() + at, raw.begin() + at + n);
  }
  s.blocks.push_back(gif::kBlockTerminator);
  s.sink->Append(s.blocks);
  s.sink = nullptr;
  s.pixels = {};
}

std::size_t CompactLzwEncoder::last_code_bits() const { return state_->code_bits; }
int CompactLzwEncoder::last_clear_count() const { return state_->clears; }

}  // namespace zorella
