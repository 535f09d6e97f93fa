#include "gif/compact_parse.h"

#include <algorithm>
#include <bit>

namespace zorella::compact {
namespace {

// kept = entry unless it is `miss`, without a branch (the compiler turns
// some of these selects into branches, which fail once per walk).
template <std::size_t miss>
inline void KeepUnless(std::size_t entry, std::size_t& kept) {
#if defined(__x86_64__) && defined(__GNUC__)
  asm("cmpq %2, %1\n\tcmovneq %1, %0" : "+r"(kept) : "r"(entry), "i"(miss) : "cc");
#else
  kept = entry != miss ? entry : kept;
#endif
}

}  // namespace

void CodeTable::MatchSideBySide(const std::uint8_t* b, int walks, Found* out) const {
  static_assert(kWalks == 4);
  static_assert(kMiss < (gif::kFirstFreeCode << 1) && std::has_single_bit(unsigned{kMiss}));
  const auto* const next = reinterpret_cast<const std::uint8_t*>(next_.data());
  // Each walk goes on until all have missed, a walk that has missed
  // reading kMiss over and over; `found` keeps its last entry before, the
  // string it found. The walks step without a branch on what they find,
  // and the offset each step waits for is the entry itself: the row is
  // known from the pixel alone, and walk j reads the row walk 0 read j
  // steps before. Walks past `walks` start as missed.
  auto row = [next](const std::uint8_t* q) {
    return next + (static_cast<std::size_t>(*q) << (gif::kMaxCodeWidth + 1));
  };
  std::size_t found[kWalks];
  std::size_t c[kWalks];
  for (int j = 0; j < kWalks; ++j) {
    found[j] = static_cast<std::size_t>(b[j < walks ? -j : 0]) << 1;
    c[j] = j < walks ? found[j] : kMiss;
  }
  std::size_t c0 = c[0], c1 = c[1], c2 = c[2], c3 = c[3];
  std::size_t f0 = found[0], f1 = found[1], f2 = found[2], f3 = found[3];
  const std::uint8_t* r1 = row(b);
  const std::uint8_t* r2 = row(b - 1);
  const std::uint8_t* r3 = row(b - 2);
  auto step = [](const std::uint8_t* r, std::size_t& entry, std::size_t& kept) {
    entry = lzw::LoadEntry(r, entry);
    KeepUnless<kMiss>(entry, kept);
  };
  // After a step every entry is kMiss or above the first free code's, and
  // the entries' bits together are kMiss's alone only when all are kMiss.
  // One test of them all: the compiler, left to itself, tests the last
  // walk first, one more branch that fails once per call.
  const std::uint8_t* q = b + 1;
  std::size_t together;
  do {
    const std::uint8_t* const r0 = row(q++);
    step(r0, c0, f0);
    step(r1, c1, f1);
    step(r2, c2, f2);
    step(r3, c3, f3);
    r3 = r2;
    r2 = r1;
    r1 = r0;
    together = c0 | c1 | c2;
#if defined(__x86_64__) && defined(__GNUC__)
    asm("or %1, %0" : "+r"(together) : "r"(c3));
#else
    together |= c3;
#endif
  } while (together != kMiss);
  const std::size_t all[kWalks] = {f0 >> 1, f1 >> 1, f2 >> 1, f3 >> 1};
  for (int j = 0; j < walks; ++j) out[j] = Found{lengths_[all[j]], static_cast<int>(all[j])};
}

// The next code at p: the longest string, unless a shorter one lets the
// code after it reach further (one-step lookahead, "flexible parsing").
// `known` is the longest string at p as the table stood before the last
// code was added, or nothing. Returns the string taken, and in *after the
// longest string at its end with the table as it stands now (or nothing).
// Flattened: with the walks inlined, their results stay in registers.
[[gnu::flatten]] Found ChooseString(const CodeTable& table, const CompactOptions& options,
                                    const std::uint8_t* p, const std::uint8_t* end, Found known,
                                    Found* after) {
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
  if (extra < CodeTable::kWalks && far_from_end) {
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
  // Near the end of the frame, or with more candidates than walks side by
  // side: one walk after the other.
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

Run Encode(CodeTable& table, const CompactOptions& options, const std::uint8_t* pixels,
           std::size_t count, std::size_t from, std::size_t stop, std::size_t past_full,
           bool clear_when_full, const RunRecord& record, std::size_t limit) {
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

}  // namespace zorella::compact
