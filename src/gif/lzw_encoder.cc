#include "gif/lzw_encoder.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "gif/gif_format.h"
#include "gif/lzw_codes.h"

namespace zorella {
namespace {

using lzw::kMissFlag;
using lzw::kPixelMask;
using lzw::LoadLittle64;
using lzw::Packer;
using lzw::StoreLittle64;
using lzw::TableIndex;
// Code bytes are gathered in a linear buffer and cut into sub-blocks when
// about this many are waiting, and at the end of the frame.
constexpr std::size_t kFlushThreshold = 1 << 16;

// Once the table is full a row is parsed by kChains chains at once, each
// from its own stretch of the row (see EncodeFrozenChains); rows longer than
// kChainPass pixels are taken kChainPass at a time, stretches shorter than
// kMinStretch pixels are not worth a chain.
constexpr int kChains = 4;
constexpr std::size_t kChainPass = 4096;
constexpr std::size_t kMinStretch = 32;

// Replay of rows already encoded in this frame (see EncodeRow): at most
// kReplayRows rows are kept, their pixels and code bits in an arena of
// kReplayArenaBytes, found through kReplaySlots hash slots.
constexpr std::size_t kReplayRows = 1024;
constexpr std::size_t kReplaySlots = 4096;
constexpr std::size_t kReplayArenaBytes = std::size_t{1} << 19;
// Replay stays on while hits pay for misses: every frame starts with
// kReplayCredit, a miss costs 1, a hit earns kReplayHitCredit. At 0 replay is
// off, except that every kReplayProbeRows-th row is still looked up and
// kept; a hit there turns replay on again.
constexpr int kReplayCredit = 32;
constexpr int kReplayHitCredit = 4;
constexpr int kReplayProbeRows = 16;

// Copies bits shift .. shift + n - 1 of `from` to bits 0 .. n - 1 of `to`.
// Reads up to (shift + n) / 8 + 8 bytes of `from`, writes up to n / 8 + 8
// bytes of `to`; the bits of `to` after the n copied ones are left
// unspecified. REQUIRES: shift < 8.
void CopyBits(const std::uint8_t* from, int shift, std::size_t n, std::uint8_t* to) {
  for (std::size_t done = 0; done < n; done += 56, from += 7, to += 7) {
    StoreLittle64(to, LoadLittle64(from) >> shift);
  }
}

// A fast hash of a row's pixels: four lanes over eight-byte words. Only for
// finding candidates; a found row is compared byte for byte.
std::uint64_t HashRow(const std::uint8_t* p, std::size_t n) {
  constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
  auto mix = [](std::uint64_t h, std::uint64_t w) { return std::rotl((h ^ w) * kMul, 31); };
  std::uint64_t a = n;
  std::uint64_t b = 0x243F6A8885A308D3ull;
  std::uint64_t c = 0x13198A2E03707344ull;
  std::uint64_t d = 0xA4093822299F31D0ull;
  const std::uint8_t* const end = p + n;
  for (; end - p >= 32; p += 32) {
    a = mix(a, LoadLittle64(p));
    b = mix(b, LoadLittle64(p + 8));
    c = mix(c, LoadLittle64(p + 16));
    d = mix(d, LoadLittle64(p + 24));
  }
  for (; end - p >= 8; p += 8) a = mix(a, LoadLittle64(p));
  std::uint64_t tail = 0;
  std::memcpy(&tail, p, static_cast<std::size_t>(end - p));
  b = mix(b, tail);
  std::uint64_t h = a + std::rotl(b, 17) + std::rotl(c, 34) + std::rotl(d, 51);
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 33;
  return h;
}

}  // namespace

struct LzwEncoder::State {
  // The code table (lzw_codes.h): next[TableIndex(prefix, c)].
  std::vector<std::uint16_t> next = lzw::EmptyTable();
  // Entries of `next` set in this frame, cleared by the next BeginImageData:
  // used[0..used_count).
  std::vector<std::uint32_t> used = std::vector<std::uint32_t>(gif::kMaxCodes + 1);
  std::size_t used_count = 0;

  ByteSink* sink = nullptr;
  int next_code = gif::kFirstFreeCode;
  int width = gif::kFirstCodeWidth;
  int current = -1;  // code of the current string; -1 while it is empty

  // Code bytes not yet cut into sub-blocks.
  lzw::CodeBytes raw;
  // Bytes already in the current sub-block (0..253).
  int block_fill = 0;
  // The cut bytes on their way to the sink.
  std::vector<std::uint8_t> blocks;

  // lengths[code]: the number of pixels of the string of `code`.
  std::vector<std::uint16_t> lengths = std::vector<std::uint16_t>(gif::kMaxCodes, 1);

  // The codes written by the chains of EncodeFrozenChains.
  std::vector<std::uint16_t> marks = std::vector<std::uint16_t>(kChainPass);

  // A row encoded from start to end with the full table: with the code it
  // started from and its pixels, it gives the same codes and the same end
  // code wherever it appears in the frame.
  struct Recorded {
    std::uint64_t hash;
    std::uint32_t start_code;
    std::uint32_t end_code;
    std::uint32_t length;     // pixels
    std::uint32_t pixels_at;  // arena offset of the pixels
    std::uint32_t bits_at;    // arena offset of the code bits, from bit 0
    std::uint32_t bit_count;  // 12 per code
    std::uint32_t slot;
  };
  std::vector<Recorded> recorded;  // this frame's, capacity kReplayRows
  // recorded index + 1 per slot, 0 for an empty slot.
  std::vector<std::uint32_t> slots = std::vector<std::uint32_t>(kReplaySlots);
  // Allocated at the first full table; its pages are touched only as far
  // as they are used.
  std::unique_ptr<std::uint8_t[]> arena;
  std::size_t arena_used = 0;
  int replay_credit = 0;
  int rows_since_probe = 0;  // while replay is off

  State() { recorded.reserve(kReplayRows); }

  bool Frozen() const { return next_code >= gif::kMaxCodes; }

  // Encodes from p while the table grows; returns where it stopped: `end`,
  // or right after the pixel whose miss assigned code 4095.
  const std::uint8_t* EncodeGrowing(const std::uint8_t* p, const std::uint8_t* const end,
                                    Packer& packer) {
    std::uint16_t* const next_table = next.data();
    std::uint32_t* used_at = used.data() + used_count;
    std::uint32_t code = static_cast<std::uint32_t>(current);
    int w = width;
    std::uint32_t assign = static_cast<std::uint32_t>(next_code);
    while (p < end) {
      const std::uint32_t pixel = *p++ & kPixelMask;
      const std::uint32_t index = TableIndex(code, pixel);
      const std::uint32_t found = next_table[index];
      if (found < kMissFlag) {
        code = found;
        continue;
      }
      // A miss: write the current code, add the new string, start again.
      packer.Put(code, w);
      next_table[index] = static_cast<std::uint16_t>(assign);
      lengths[assign] = static_cast<std::uint16_t>(lengths[code] + 1);
      *used_at++ = index;
      w = lzw::WidthAfterAdding(assign, w);
      code = pixel;
      if (++assign == gif::kMaxCodes) break;
    }
    current = static_cast<int>(code);
    width = w;
    next_code = static_cast<int>(assign);
    used_count = static_cast<std::size_t>(used_at - used.data());
    return p;
  }

  // The table is full: no code is added and every code is 12 bits wide.
  void EncodeFrozen(const std::uint8_t* p, const std::uint8_t* const end, Packer& packer) {
    while (p < end) {
      const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(end - p), kChainPass);
      if (n >= kChains * kMinStretch) {
        EncodeFrozenChains(p, n, packer);
      } else {
        EncodeFrozenSimple(p, p + n, packer);
      }
      p += n;
    }
  }

  void EncodeFrozenSimple(const std::uint8_t* p, const std::uint8_t* const end, Packer& packer) {
    const std::uint16_t* const next_table = next.data();
    std::uint32_t code = static_cast<std::uint32_t>(current);
    for (; p < end; ++p) {
      const std::uint32_t pixel = *p & kPixelMask;
      const std::uint32_t found = next_table[TableIndex(code, pixel)];
      if (found < kMissFlag) {
        code = found;
        continue;
      }
      packer.Put(code, gif::kMaxCodeWidth);
      code = pixel;
    }
    current = static_cast<int>(code);
  }

  // Encodes px[0..n) with the full table. With the table fixed, the codes
  // from a point on depend only on the pixels from there and the current
  // string there; and right after a code has been written the current
  // string is the one pixel that missed. So the row is cut into kChains
  // stretches parsed side by side (the loads of one parse hide the latency
  // of the others'): chain 0 from the true current code, chain k from the
  // first pixel of stretch k as if a code had just been written before it.
  // Then the true parse is carried into each stretch from the end of the
  // previous one until it writes a code at a pixel where chain k also wrote
  // one (or at the stretch's first pixel): from there on the two parses are
  // one, and chain k's later codes are the true ones. Where they never meet,
  // the true parse covers the whole stretch itself.
  // REQUIRES: kChains * kMinStretch <= n <= kChainPass.
  void EncodeFrozenChains(const std::uint8_t* const px, const std::size_t n, Packer& packer) {
    const std::uint16_t* const next_table = next.data();
    const std::uint16_t* const length = lengths.data();
    std::uint16_t* const mark = marks.data();
    // Stretch k is px[start[k] .. start[k + 1]); chain k reads it from
    // first[k] on and writes the codes of its misses from mark + start[k].
    std::size_t start[kChains + 1];
    std::size_t first[kChains];
    std::uint32_t code[kChains];
    std::uint16_t* out[kChains];
    for (int k = 0; k <= kChains; ++k) start[k] = n * static_cast<std::size_t>(k) / kChains;
    first[0] = 0;
    code[0] = static_cast<std::uint32_t>(current);
    for (int k = 1; k < kChains; ++k) {
      first[k] = start[k] + 1;
      code[k] = px[start[k]] & kPixelMask;
    }
    std::size_t steps = start[1];
    for (int k = 0; k < kChains; ++k) {
      out[k] = mark + start[k];
      steps = std::min(steps, start[k + 1] - first[k]);
    }
    // One step of one chain, without a branch: the outcome of a lookup
    // cannot be predicted, and four chains would pay for it four times.
    auto step = [next_table](const std::uint8_t* p, std::uint32_t& c, std::uint16_t*& o) {
      const std::uint32_t found = next_table[TableIndex(c, *p & kPixelMask)];
      *o = static_cast<std::uint16_t>(c);
      o += found >> gif::kMaxCodeWidth;
      c = found & (gif::kMaxCodes - 1);
    };
    {
      const std::uint8_t* p0 = px + first[0];
      const std::uint8_t* p1 = px + first[1];
      const std::uint8_t* p2 = px + first[2];
      const std::uint8_t* p3 = px + first[3];
      std::uint32_t c0 = code[0], c1 = code[1], c2 = code[2], c3 = code[3];
      std::uint16_t *o0 = out[0], *o1 = out[1], *o2 = out[2], *o3 = out[3];
      static_assert(kChains == 4);
      for (const std::uint8_t* const p0_end = p0 + steps; p0 != p0_end;) {
        step(p0++, c0, o0);
        step(p1++, c1, o1);
        step(p2++, c2, o2);
        step(p3++, c3, o3);
      }
      code[0] = c0, code[1] = c1, code[2] = c2, code[3] = c3;
      out[0] = o0, out[1] = o1, out[2] = o2, out[3] = o3;
    }
    for (int k = 0; k < kChains; ++k) {
      for (std::size_t q = first[k] + steps; q < start[k + 1]; ++q) {
        step(px + q, code[k], out[k]);
      }
    }

    packer.PutCodes(mark, out[0]);
    std::uint32_t truth = code[0];
    for (int k = 1; k < kChains; ++k) {
      // Chain k's codes end at the pixels where it missed: its first one
      // (written before it started) at start[k], each later one a code's
      // length further on. [b, b_end) are the codes after the one ending at
      // `boundary`.
      const std::uint16_t* b = mark + start[k];
      const std::uint16_t* const b_end = out[k];
      std::size_t boundary = start[k];
      bool joined = false;
      for (std::size_t q = start[k]; q < start[k + 1]; ++q) {
        const std::uint32_t found = next_table[TableIndex(truth, px[q] & kPixelMask)];
        if (found < kMissFlag) {
          truth = found;
          continue;
        }
        packer.Put(truth, gif::kMaxCodeWidth);
        truth = found & (gif::kMaxCodes - 1);
        while (boundary < q && b < b_end) boundary += length[*b++];
        if (boundary == q) {
          joined = true;
          break;
        }
      }
      if (joined) {
        packer.PutCodes(b, b_end);
        truth = code[k];
      }
    }
    current = static_cast<int>(truth);
  }

  // The slot chain of a row key starts at SlotOf.
  static std::size_t SlotOf(std::uint64_t hash, std::uint32_t start_code) {
    return static_cast<std::size_t>((hash ^ (start_code * 0x9E3779B97F4A7C15ull)) >> 52) &
           (kReplaySlots - 1);
  }

  const Recorded* FindRecorded(std::uint64_t hash, const std::uint8_t* p, std::size_t n) const {
    const auto start_code = static_cast<std::uint32_t>(current);
    for (std::size_t slot = SlotOf(hash, start_code);; slot = (slot + 1) & (kReplaySlots - 1)) {
      const std::uint32_t at = slots[slot];
      if (at == 0) return nullptr;
      const Recorded& r = recorded[at - 1];
      if (r.hash == hash && r.start_code == start_code && r.length == n &&
          std::memcmp(arena.get() + r.pixels_at, p, n) == 0) {
        return &r;
      }
    }
  }

  // Keeps the row p[0..n) just encoded from `start_code`, whose code bits
  // begin at bit `shift` of raw's byte `from` and end where it stands.
  void Record(std::uint64_t hash, std::uint32_t start_code, const std::uint8_t* p, std::size_t n,
              std::size_t from, int shift) {
    const std::size_t code_bits = (raw.size() - from) * 8 +
                                  static_cast<std::size_t>(raw.pending_bits()) -
                                  static_cast<std::size_t>(shift);
    const std::size_t need = n + code_bits / 8 + 16;
    if (recorded.size() == kReplayRows || arena_used + need > kReplayArenaBytes) return;
    Recorded r;
    r.hash = hash;
    r.start_code = start_code;
    r.end_code = static_cast<std::uint32_t>(current);
    r.length = static_cast<std::uint32_t>(n);
    r.pixels_at = static_cast<std::uint32_t>(arena_used);
    r.bits_at = static_cast<std::uint32_t>(arena_used + n);
    r.bit_count = static_cast<std::uint32_t>(code_bits);
    std::memcpy(arena.get() + r.pixels_at, p, n);
    CopyBits(raw.data() + from, shift, code_bits, arena.get() + r.bits_at);
    arena_used += need;
    std::size_t slot = SlotOf(hash, start_code);
    while (slots[slot] != 0) slot = (slot + 1) & (kReplaySlots - 1);
    r.slot = static_cast<std::uint32_t>(slot);
    recorded.push_back(r);
    slots[slot] = static_cast<std::uint32_t>(recorded.size());
  }

  void ForgetRecorded() {
    for (const Recorded& r : recorded) slots[r.slot] = 0;
    recorded.clear();
    arena_used = 0;
  }

  void EncodeRow(const std::uint8_t* p, const std::uint8_t* const end) {
    const std::size_t n = static_cast<std::size_t>(end - p);
    raw.Reserve(n);
    Packer packer = raw.MakePacker();
    if (!Frozen()) {
      if (current < 0) current = static_cast<int>(*p++ & kPixelMask);
      p = EncodeGrowing(p, end, packer);
      if (Frozen()) EncodeFrozen(p, end, packer);
      raw.Keep(packer);
      return;
    }
    if (replay_credit <= 0) {
      if (++rows_since_probe < kReplayProbeRows) {
        EncodeFrozen(p, end, packer);
        raw.Keep(packer);
        return;
      }
      rows_since_probe = 0;
    }
    // The row starts with the table full: its codes depend only on the
    // current code and its pixels, so a row seen before with the same
    // current code is written again from what it wrote then.
    const std::uint64_t hash = HashRow(p, n);
    if (const Recorded* r = FindRecorded(hash, p, n)) {
      packer.PutBits(arena.get() + r->bits_at, r->bit_count);
      current = static_cast<int>(r->end_code);
      raw.Keep(packer);
      replay_credit = std::max(replay_credit, 0) + kReplayHitCredit;
      return;
    }
    if (replay_credit > 0) --replay_credit;
    const auto start_code = static_cast<std::uint32_t>(current);
    const std::size_t from = raw.size();
    const int shift = raw.pending_bits();
    EncodeFrozen(p, end, packer);
    raw.Keep(packer);
    if (!arena) arena = std::make_unique_for_overwrite<std::uint8_t[]>(kReplayArenaBytes);
    Record(hash, start_code, p, n, from, shift);
  }

  // Cuts the whole bytes of raw into sub-blocks and hands them to the sink.
  void Flush() {
    blocks.clear();
    std::size_t taken = 0;
    const std::size_t raw_size = raw.size();
    while (taken < raw_size) {
      const std::size_t n =
          std::min<std::size_t>(raw_size - taken, gif::kSubBlockSize - block_fill);
      blocks.insert(blocks.end(), raw.data() + taken, raw.data() + taken + n);
      taken += n;
      block_fill += static_cast<int>(n);
      if (block_fill == gif::kSubBlockSize) {
        blocks.push_back(gif::kSubBlockSizeByte);
        block_fill = 0;
      }
    }
    raw.DropWhole();
    if (!blocks.empty()) sink->Append(blocks);
  }
};

LzwEncoder::LzwEncoder() : state_(std::make_unique<State>()) {}
LzwEncoder::~LzwEncoder() = default;

void LzwEncoder::BeginImageData(ByteSink& sink) {
  State& s = *state_;
  for (std::size_t i = 0; i < s.used_count; ++i) s.next[s.used[i]] = lzw::MissEntry(s.used[i]);
  s.used_count = 0;
  s.ForgetRecorded();
  s.replay_credit = kReplayCredit;
  s.rows_since_probe = 0;
  s.sink = &sink;
  s.next_code = gif::kFirstFreeCode;
  s.width = gif::kFirstCodeWidth;
  s.current = -1;
  s.raw.Clear();
  s.block_fill = 0;
  s.raw.Reserve(1);
  Packer packer = s.raw.MakePacker();
  packer.Put(gif::kClearCode, s.width);
  s.raw.Keep(packer);
}

void LzwEncoder::EncodeRow(std::span<const std::uint8_t> pixels) {
  State& s = *state_;
  if (pixels.empty()) return;
  s.EncodeRow(pixels.data(), pixels.data() + pixels.size());
  if (s.raw.size() >= kFlushThreshold) s.Flush();
}

void LzwEncoder::EndImageData() {
  State& s = *state_;
  s.raw.Reserve(2);
  Packer packer = s.raw.MakePacker();
  if (s.current >= 0) {
    packer.Put(static_cast<std::uint32_t>(s.current), s.width);
    // What this stores is never looked up; the step matters for the width
    // of the end code. The string's last pixel is not needed for that.
    s.width = lzw::WidthAfterAdding(static_cast<std::uint32_t>(s.next_code), s.width);
    if (s.next_code <= gif::kMaxCodes) ++s.next_code;
  }
  packer.Put(gif::kEndCode, s.width);
  s.raw.Keep(packer);
  // The last partial byte, its unused high bits 0, is already stored.
  s.raw.Finish();
  s.Flush();
  // Pad the current sub-block to 254 bytes, then the terminator.
  s.blocks.assign(gif::kSubBlockSize - s.block_fill + 1, 0x00);
  s.sink->Append(s.blocks);
  s.block_fill = 0;
  s.sink = nullptr;
}

}  // namespace zorella
