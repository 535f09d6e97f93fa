#include "gif/compact_clear_points.h"

#include <algorithm>
#include <array>

namespace zorella::compact {
namespace {

// kBitsBefore[n]: the bits of the codes a fresh table writes before its next
// code to add is n (kFirstFreeCode <= n <= kMaxCodes).
constexpr auto kBitsBefore = [] {
  std::array<std::uint32_t, gif::kMaxCodes + 1> sums{};
  for (int n = gif::kFirstFreeCode; n < gif::kMaxCodes; ++n) {
    sums[n + 1] = sums[n] + static_cast<std::uint32_t>(lzw::CodeWidthAt(n));
  }
  return sums;
}();

// A whole table's codes and the clear code after them.
constexpr std::size_t kFullTableBits = kBitsBefore[gif::kMaxCodes] + gif::kMaxCodeWidth;

}  // namespace

std::size_t GreedyCount::bits() const { return clears_ * kFullTableBits + kBitsBefore[next_code_]; }

// A count's state in locals while it steps, so that the stores into its
// table need not be read back.
struct GreedyCount::Walk {
  std::uint16_t* next;
  std::uint32_t* used_at;
  std::uint32_t next_code;
  std::size_t current;  // doubled, as the entries hold it
  const std::uint8_t* p;

  explicit Walk(GreedyCount& g)
      : next(g.next_.data()),
        used_at(g.used_.data() + g.used_count_),
        next_code(g.next_code_),
        current(std::size_t{g.current_} << 1),
        p(g.p_) {}

  void Keep(GreedyCount& g) const {
    g.used_count_ = static_cast<std::size_t>(used_at - g.used_.data());
    g.next_code_ = next_code;
    g.current_ = static_cast<std::uint32_t>(current >> 1);
    g.p_ = p;
  }

  // One pixel: the entry is written whether the string was missing (the
  // new code) or not (the code it holds).
  void Step() {
    const std::size_t row = std::size_t{*p++} << gif::kMaxCodeWidth;
    const std::size_t found =
        lzw::LoadEntry(reinterpret_cast<const std::uint8_t*>(next + row), current);
    const std::size_t i = row + (current >> 1);
    // Arithmetic rather than conditions, which the compiler would turn
    // into a branch that fails on every code.
    const std::uint32_t miss = static_cast<std::uint32_t>(found - kFirstAdded) >> 31;
    const std::uint32_t mask = 0u - miss;
    const std::uint32_t entry = static_cast<std::uint32_t>(found);
    next[i] = static_cast<std::uint16_t>(entry ^ ((entry ^ (next_code << 1)) & mask));
    *used_at = static_cast<std::uint32_t>(i);
    used_at += miss;
    next_code += miss;
    current = found;
  }
};

template <std::size_t n>
void GreedyCount::StepTogether(GreedyCount* const (&counts)[n], std::size_t steps) {
  while (steps > 0) {
    // No table fills before the last of these steps (one code a step at
    // most), so the loop below never clears one.
    std::size_t room = steps;
    for (GreedyCount* g : counts) {
      room = std::min(room, static_cast<std::size_t>(gif::kMaxCodes - g->next_code_));
    }
    if constexpr (n == 1) {
      Walk x(*counts[0]);
      for (std::size_t k = 0; k < room; ++k) x.Step();
      x.Keep(*counts[0]);
    } else {
      static_assert(n == 2);
      Walk x(*counts[0]);
      Walk y(*counts[1]);
      for (std::size_t k = 0; k < room; ++k) {
        x.Step();
        y.Step();
      }
      x.Keep(*counts[0]);
      y.Keep(*counts[1]);
    }
    steps -= room;
    for (GreedyCount* g : counts) {
      if (g->next_code_ == gif::kMaxCodes) {
        ++g->clears_;
        g->ClearTable();
      }
    }
  }
}

void GreedyCount::StepSideBySide(GreedyCount& a, GreedyCount& b, std::size_t steps) {
  GreedyCount* const counts[] = {&a, &b};
  StepTogether(counts, steps);
}

void GreedyCount::StepAlone(std::size_t steps) {
  GreedyCount* const counts[] = {this};
  StepTogether(counts, steps);
}

Mark ClearPointSearch::Choose(const CompactOptions& options, std::span<const std::uint8_t> pixels,
                              const Mark& full, const std::vector<Mark>& marks, std::size_t reach) {
  options_ = &options;
  pixels_ = pixels;
  const std::size_t full_at = full.position;
  horizon_ =
      std::min(pixels.size(), full_at + reach + static_cast<std::size_t>(options.clear_horizon));
  candidates_.clear();
  for (const Mark& m : marks) {
    if (m.position + reach >= full_at && m.position != full_at) candidates_.push_back(m);
  }
  const std::size_t n = candidates_.size();
  tried_.assign(n, kNone);
  centre_ = kNone;
  {
    // The full table itself, and the first candidate beside it.
    std::size_t c[2];
    Costs(&full, n > 0 ? &candidates_[0] : nullptr, kNone, c);
    best_cost_ = c[0];
    if (n > 0) tried_[0] = c[1];
    Consider(0);
  }
  // Every stride-th candidate, two at a time; then halving the stride
  // around the best so far.
  std::size_t stride = static_cast<std::size_t>(std::max(1, options.clear_stride));
  for (std::size_t i = stride; i < n; i += 2 * stride) {
    TryTwo(i, i + stride);
    Consider(i);
    Consider(i + stride);
  }
  while (stride > 1 && centre_ != kNone) {
    stride /= 2;
    const std::size_t around = centre_;
    const std::size_t below = around - std::min(around, stride);
    TryTwo(below, around + stride);
    Consider(below);
    Consider(around + stride);
  }
  return centre_ == kNone ? full : candidates_[centre_];
}

void ClearPointSearch::TryTwo(std::size_t i, std::size_t j) {
  const std::size_t n = candidates_.size();
  const bool do_i = i < n && tried_[i] == kNone;
  const bool do_j = j < n && j != i && tried_[j] == kNone;
  std::size_t c[2];
  Costs(do_i ? &candidates_[i] : nullptr, do_j ? &candidates_[j] : nullptr, best_cost_, c);
  if (do_i) tried_[i] = c[0];
  if (do_j) tried_[j] = c[1];
}

void ClearPointSearch::Consider(std::size_t k) {
  if (k < candidates_.size() && tried_[k] < best_cost_) {
    best_cost_ = tried_[k];
    centre_ = k;
  }
}

void ClearPointSearch::Costs(const Mark* a, const Mark* b, std::size_t bound, std::size_t out[2]) {
  const std::uint8_t* const data = pixels_.data();
  const std::uint8_t* const end = data + pixels_.size();
  const Mark* const points[2] = {a, b};
  bool counting[2] = {false, false};
  std::size_t before[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    const Mark* m = points[k];
    if (m == nullptr) continue;
    if (m->position >= pixels_.size()) {
      out[k] = m->bits;
      continue;
    }
    before[k] = m->bits + static_cast<std::size_t>(m->width);
    out[k] = before[k];
    if (before[k] > bound || m->position >= horizon_) continue;
    if (options_->trial_bits) {
      out[k] += options_->trial_bits(pixels_, m->position, horizon_);
      continue;
    }
    if (counts_.empty()) counts_.resize(2);
    counts_[k].Start(data + m->position);
    counting[k] = true;
  }
  const std::uint8_t* const stop = data + horizon_;
  auto limit = [&](int k) { return bound == kNone ? kNone : bound - before[k]; };
  if (counting[0] && counting[1]) {
    // Side by side while neither reaches the horizon, looking at the
    // limits now and then.
    constexpr std::size_t kChunk = 1024;
    for (;;) {
      const std::size_t left =
          static_cast<std::size_t>(stop - std::max(counts_[0].position(), counts_[1].position()));
      if (left == 0) break;
      GreedyCount::StepSideBySide(counts_[0], counts_[1], std::min(left, kChunk));
      bool over = false;
      for (int k = 0; k < 2; ++k) {
        if (counts_[k].bits() > limit(k)) {
          out[k] += counts_[k].bits();
          counting[k] = false;
          over = true;
        }
      }
      if (over) break;
    }
  }
  for (int k = 0; k < 2; ++k) {
    if (!counting[k]) continue;
    // Alone up to the horizon the same way, then the string that reaches it.
    GreedyCount& g = counts_[k];
    constexpr std::size_t kChunk = 1024;
    std::size_t left;
    while ((left = static_cast<std::size_t>(stop - g.position())) > 0 && g.bits() <= limit(k)) {
      g.StepAlone(std::min(left, kChunk));
    }
    out[k] += g.bits() > limit(k) ? g.bits() : g.Finish(stop, end, limit(k));
  }
}

}  // namespace zorella::compact
