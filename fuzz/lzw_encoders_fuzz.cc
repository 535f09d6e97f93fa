// Feeds frames made from arbitrary bytes to both image-data encoders, the
// default one and the compact one, row by row as a picture does: the image
// data of each must be read back pixel for pixel by the tests' code-stream
// decoder and by giflib, in a one-frame picture.
//
// The input: two bytes each for the width (1..1000) and the height (1..1000,
// fewer where the frame would pass 150,000 pixels), one for how many colour
// indexes the frame uses (1..128), one for how often a row repeats the row
// above. All the bytes seed the frame's noise, and those after the first six
// are its first pixels, so that a change of the input changes the frame
// where it is made.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <span>
#include <vector>

#include "gif/compact_encoder.h"
#include "gif/lzw_encoder.h"
#include "shared/byte_sink.h"
#include "support/gif_compact.h"
#include "support/gif_decoder.h"
#include "support/gif_stream.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using zorella::MemorySink;

constexpr std::size_t kMaxPixels = 150'000;

struct Frame {
  int width = 0;
  int height = 0;
  Bytes pixels;
};

Frame FrameFrom(const std::uint8_t* data, std::size_t size) {
  std::uint8_t head[6] = {};
  std::memcpy(head, data, std::min<std::size_t>(size, sizeof head));
  const std::span<const std::uint8_t> rest(data + std::min<std::size_t>(size, sizeof head),
                                           size - std::min<std::size_t>(size, sizeof head));
  Frame frame;
  frame.width = 1 + (head[0] | head[1] << 8) % 1000;
  const int most_rows = static_cast<int>(kMaxPixels / frame.width);
  frame.height = 1 + (head[2] | head[3] << 8) % std::min(1000, most_rows);
  const int values = 1 + head[4] % 128;
  const int repeat_in_256 = head[5];

  std::seed_seq seed(data, data + size);
  std::mt19937 engine(seed);
  std::uniform_int_distribution<int> pixel(0, values - 1);
  std::uniform_int_distribution<int> chance(0, 255);
  frame.pixels.resize(static_cast<std::size_t>(frame.width) * frame.height);
  for (int r = 0; r < frame.height; ++r) {
    std::uint8_t* row = frame.pixels.data() + static_cast<std::size_t>(r) * frame.width;
    if (r > 0 && chance(engine) < repeat_in_256) {
      std::memcpy(row, row - frame.width, frame.width);
    } else {
      for (int c = 0; c < frame.width; ++c) row[c] = static_cast<std::uint8_t>(pixel(engine));
    }
  }
  for (std::size_t i = 0; i < rest.size() && i < frame.pixels.size(); ++i) {
    frame.pixels[i] = static_cast<std::uint8_t>(rest[i] % values);
  }
  return frame;
}

template <typename Encoder>
void EncodeRows(const Frame& frame, Encoder& encoder, MemorySink& sink) {
  encoder.BeginImageData(sink);
  for (int r = 0; r < frame.height; ++r) {
    encoder.EncodeRow(std::span<const std::uint8_t>(frame.pixels)
                          .subspan(static_cast<std::size_t>(r) * frame.width, frame.width));
  }
  encoder.EndImageData();
}

// giflib reads the one-frame picture around the image data (given from the
// first sub-block's size byte on) back to the frame's pixels.
void CheckWithGiflib(std::span<const std::uint8_t> data, const Frame& frame) {
  const zorella::test_support::GifPicture picture = zorella::test_support::DecodeGif(
      zorella::test_support::WrapFrame(data, frame.width, frame.height));
  if (!picture.ok || picture.frames.size() != 1 || picture.frames[0] != frame.pixels) {
    std::abort();
  }
}

// The default encoder's data begin after the first size byte, which belongs
// to the frame head: every sub-block holds 254 bytes.
void CheckDefault(const Frame& frame, zorella::LzwEncoder& encoder) {
  MemorySink sink;
  EncodeRows(frame, encoder, sink);
  Bytes data = {254};
  data.insert(data.end(), sink.bytes().begin(), sink.bytes().end());

  Bytes joined;
  std::size_t at = 0;
  for (;;) {
    if (at >= data.size()) std::abort();  // no block terminator
    const std::size_t block = data[at++];
    if (block == 0) break;
    if (block != 254 || at + block > data.size()) std::abort();
    joined.insert(joined.end(), data.begin() + at, data.begin() + at + block);
    at += block;
  }
  if (at != data.size()) std::abort();  // bytes after the terminator
  const zorella::test_support::DecodedFrame decoded =
      zorella::test_support::DecodeCodeStream(joined);
  if (!decoded.ok || decoded.pixels != frame.pixels) std::abort();
  CheckWithGiflib(data, frame);
}

void CheckCompact(const Frame& frame, zorella::CompactLzwEncoder& encoder) {
  MemorySink sink;
  EncodeRows(frame, encoder, sink);
  const zorella::test_support::CompactDecoded decoded =
      zorella::test_support::DecodeCompactData(sink.bytes());
  if (!decoded.ok || decoded.pixels != frame.pixels) std::abort();
  CheckWithGiflib(sink.bytes(), frame);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // One encoder of each kind serves every input, as a picture's encoder
  // serves frame after frame.
  static zorella::LzwEncoder default_encoder;
  static zorella::CompactLzwEncoder compact_encoder;
  const Frame frame = FrameFrom(data, size);
  CheckDefault(frame, default_encoder);
  CheckCompact(frame, compact_encoder);
  return 0;
}
