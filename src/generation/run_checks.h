#pragma once

#include <cstdint>
#include <string_view>
#include <variant>

#include "generation/picture_geometry.h"
#include "shared/limits.h"
#include "shared/run_problem.h"

namespace zorella {

// The checked values of a run, fixed at its start.
struct RunSettings {
  int picture_count = 1;          // 1..100: frames of the picture
  int picture_size = 10;          // side of the square in pixels: 10..1000 in the window
  std::uint8_t frame_delay = 50;  // FrameDelay(picture_count), 1/100 s
  // The picture's sides, which everything that makes the picture reads:
  // picture_size x picture_size for a square. A picture that is not square
  // (zorella-gen's --size WxH) has picture_size 0.
  PictureGeometry geometry = PictureGeometry::Square(10);

  friend bool operator==(const RunSettings&, const RunSettings&) = default;
};

// Reads the number of pictures and the picture size from the texts of the
// two fields (ReadNumber, rounded down) and checks them in this order:
// count above 100, count below 1, size above 1000, size below 10. Returns
// the problem of the first check that fails (kTooManyPictures,
// kTooFewPictures, kTooLarge, kTooSmall), or the settings of the run
// (geometry and frame delay filled in) when all pass. The size text is
// not looked at when the count is refused.
std::variant<RunSettings, RunProblem> CheckRunInput(std::string_view count_text,
                                                    std::string_view size_text);

// The same checks on numbers already read (they are rounded down first, so
// 2.9 counts as 2). Infinite values are refused like any other out-of-range
// value; NaN is refused as "below the minimum".
std::variant<RunSettings, RunProblem> CheckRunValues(double picture_count, double picture_size);

// Settings for a count and size already known to be in range.
// REQUIRES: 1 <= picture_count <= 100, 10 <= picture_size <= 1000 (up to
// kMaxPictureSide for zorella-gen's squares).
RunSettings MakeRunSettings(int picture_count, int picture_size);

// Settings for a picture of `geometry`; a square one gets exactly the
// settings of MakeRunSettings(picture_count, side).
// REQUIRES: 1 <= picture_count <= 100, kMinPictureSide <= width, height <=
// kMaxPictureSide.
RunSettings MakeRunSettings(int picture_count, PictureGeometry geometry);

// Pause after each frame in hundredths of a second: floor(150 / count),
// then 5 above 30 pictures, then 50 below 3 pictures. So 1..3 give 50,
// 4 gives 37, 5 gives 30, 10 gives 15, 30 and more give 5.
// REQUIRES: picture_count >= 1.
std::uint8_t FrameDelay(int picture_count);

}  // namespace zorella
