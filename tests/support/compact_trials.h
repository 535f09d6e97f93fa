#pragma once

// A pricing of clear points that pictures do not use: the compact encoder's
// lookahead parse itself, from a fresh table, over the pixels that follow a
// point (instead of its greedy count). Slower; for the benchmarks that
// measure what the greedy count leaves, and for the tests that decode its
// streams.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "gif/compact_encoder.h"
#include "gif/compact_parse.h"

namespace zorella::test_support {

// `options` with every clear point tried priced by the lookahead parse of
// `options`.
inline CompactOptions WithLookaheadTrials(CompactOptions options) {
  auto scratch = std::make_shared<compact::CodeTable>();
  const CompactOptions parse = options;
  options.trial_bits = [scratch, parse](std::span<const std::uint8_t> pixels, std::size_t from,
                                        std::size_t to) {
    return compact::Encode(*scratch, parse, pixels.data(), pixels.size(), from, to, compact::kNone,
                           true, {})
        .bits;
  };
  return options;
}

}  // namespace zorella::test_support
