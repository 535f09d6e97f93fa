#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "shared/byte_sink.h"

namespace zorella {

// Compresses the colour indexes of one frame into its GIF image data: the
// LZW code stream (clear code first, widths 8 to 12 bits, the table frozen
// at 4096 codes and never cleared, end code last) cut into sub-blocks of
// 254 bytes, the last one padded with zeros, then the block terminator.
// The first sub-block's size byte belongs to the frame head and is not
// written here; every later size byte is.
//
// Use per frame: BeginImageData, EncodeRow for each row top to bottom,
// EndImageData. The sink given to BeginImageData must outlive the frame;
// bytes may be held back until EndImageData, by which time all of them have
// been appended. One encoder may serve any number of frames in turn; it
// allocates its tables once. Not thread-safe: one encoder per thread.
class LzwEncoder {
 public:
  LzwEncoder();
  ~LzwEncoder();
  LzwEncoder(const LzwEncoder&) = delete;
  LzwEncoder& operator=(const LzwEncoder&) = delete;

  // Starts a frame: fresh code table, width 8, and the clear code.
  void BeginImageData(ByteSink& sink);

  // Feeds one row's pixels, left to right. The frame is one code stream:
  // the current string carries over from row to row.
  // REQUIRES: between BeginImageData and EndImageData; every value 0..127.
  void EncodeRow(std::span<const std::uint8_t> pixels);

  // Ends the frame: the last code, the end code, the last partial byte,
  // padding of the last sub-block and the terminator.
  void EndImageData();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace zorella
