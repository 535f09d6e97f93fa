#pragma once

// Independent readers and writers of the picture stream's inner layers, for
// the tests of the encoder and the writer: a literal LZW encoder written
// step by step from the encoder's rules, a code-stream decoder that knows
// which width each code must have, and a walker over the stream's blocks.
// (giflib's view of a whole stream is in support/gif_decoder.h.)

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "support/gif_decoder.h"

namespace zorella::test_support {

// What the literal encoder wrote for one frame, and what it saw on the way.
struct LiteralFrame {
  Bytes data;                     // image data after the first size byte
  std::size_t code_bytes = 0;     // bytes of codes before the cutting into sub-blocks
  std::vector<int> start_codes;   // per row: the current code before its first pixel (-1: none)
  std::vector<bool> starts_full;  // per row: all 4096 codes assigned before its first pixel
  long last_code_pixel = -1;      // the pixel whose miss assigned code 4095
};

// The encoder's rules followed one bit and one byte at a time, with a map
// as code table (from (prefix code, pixel) to code), fed the frame's rows in
// turn as the encoder's EncodeRow calls are. The data are the image data
// after the first size byte: sub-blocks, padding and terminator.
LiteralFrame LiteralEncodeRows(const std::vector<Bytes>& rows);

// The same for a frame given as one run of pixels; `raw_bytes` receives the
// number of code bytes before the cutting into sub-blocks.
Bytes LiteralEncode(std::span<const std::uint8_t> pixels, std::size_t* raw_bytes = nullptr);

// What DecodeCodeStream found.
struct DecodedFrame {
  Bytes pixels;
  std::vector<int> codes;               // every code read, the clear code first
  std::vector<int> widths;              // the width each was read with
  std::vector<std::size_t> clear_bits;  // bit offset of every clear code after the first
  std::size_t data_codes = 0;           // codes that are neither clear nor end codes
  std::size_t code_bytes = 0;           // bytes up to and including the end code's last bit
  int highest_code = 0;                 // highest code the table reached
  bool ok = false;
  std::string error;
};

// The width that code number `position` after a clear code must have
// (position 0 is the clear code): the width grows just after the encoder
// has assigned 256, 512, 1024 and 2048, and the encoder assigns code
// 129 + p right after writing code number p.
int ExpectedWidth(std::size_t position);

// Whether a code stream may clear its table again: the default image data
// never do (LzwEncoder), the compact ones do where that pays.
enum class Clears { kRefused, kAllowed };

// The one code-stream decoder of the tests, for both encoders: decodes the
// bytes of a code stream (sub-blocks already joined), reading code number p
// after the last clear code with ExpectedWidth(p) bits. Refuses a first code
// that is not the clear code, codes its table does not have yet, a missing
// end code, anything but zero bits and zero bytes after the end code, and,
// with Clears::kRefused, any clear code after the first.
DecodedFrame DecodeCodeStream(std::span<const std::uint8_t> data, Clears clears = Clears::kRefused);

// The image data of one frame as found in the stream.
struct FrameBlocks {
  std::size_t head_offset = 0;  // offset of the frame's 0x21 0xF9
  Bytes head;                   // the 20 bytes up to the first size byte
  Bytes data;                   // the sub-blocks' contents joined
  std::vector<int> sizes;       // every sub-block size byte
  std::size_t length = 0;       // bytes of the frame in the stream
};

struct StreamLayout {
  Bytes head;  // offsets 0 .. 416 + comment
  std::string comment;
  std::vector<FrameBlocks> frames;
  bool ok = false;
  std::string error;
};

// Walks a whole stream as this system writes it. Sub-blocks are read with
// the size bytes they carry, so a size other than 254 shows up in `sizes`.
StreamLayout WalkStream(std::span<const std::uint8_t> s);

}  // namespace zorella::test_support
