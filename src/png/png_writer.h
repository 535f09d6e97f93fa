#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "shared/byte_sink.h"

namespace zorella {

// One text chunk (tEXt): a keyword of 1 to 79 printable Latin-1 characters
// and its text, Latin-1 without NUL.
struct PngText {
  std::string keyword;
  std::string text;
};

// Writes one palette picture as a PNG stream: 8 bits per pixel, the colour
// table as the PLTE chunk, the texts as tEXt chunks before the image data,
// and nothing that changes from run to run (no time stamp), so the same
// rows give the same bytes. The rows are compressed as they come; the bytes
// reach `sink` on the way and the last of them at Finish().
//
// Every failure of the encoder (a wrong row, a text it refuses) is thrown
// as std::runtime_error; the stream in the sink is then incomplete.
// Not thread-safe.
class PngWriter {
 public:
  // REQUIRES: 1 <= width, height; `colours` holds 1 to 256 entries of red,
  // green, blue (a multiple of 3 bytes). `sink` must outlive the writer.
  PngWriter(int width, int height, std::span<const std::uint8_t> colours,
            const std::vector<PngText>& texts, ByteSink& sink);
  ~PngWriter();

  PngWriter(const PngWriter&) = delete;
  PngWriter& operator=(const PngWriter&) = delete;

  // Encodes the next row, top to bottom: `width` colour indexes, each below
  // the number of colours.
  void EncodeRow(std::span<const std::uint8_t> indexes);

  // Ends the stream after the last row.
  void Finish();

 private:
  struct Encoder;
  std::unique_ptr<Encoder> encoder_;
};

}  // namespace zorella
