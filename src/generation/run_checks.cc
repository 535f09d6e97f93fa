#include "generation/run_checks.h"

#include <cmath>

#include "generation/number_reader.h"

namespace zorella {
namespace {

RunProblem InputError(RunProblemKind kind) { return RunProblem{kind, {}, {}}; }

}  // namespace

std::variant<RunSettings, RunProblem> CheckRunValues(double picture_count, double picture_size) {
  const double count = std::floor(picture_count);
  if (count > kMaxPictureCount) return InputError(RunProblemKind::kTooManyPictures);
  if (!(count >= kMinPictureCount)) return InputError(RunProblemKind::kTooFewPictures);
  const double size = std::floor(picture_size);
  if (size > kMaxPictureSize) return InputError(RunProblemKind::kTooLarge);
  if (!(size >= kMinPictureSize)) return InputError(RunProblemKind::kTooSmall);
  return MakeRunSettings(static_cast<int>(count), static_cast<int>(size));
}

std::variant<RunSettings, RunProblem> CheckRunInput(std::string_view count_text,
                                                    std::string_view size_text) {
  const double count = ReadNumber(count_text);
  const double floored = std::floor(count);
  if (floored > kMaxPictureCount || !(floored >= kMinPictureCount)) {
    return CheckRunValues(count, 0);
  }
  return CheckRunValues(count, ReadNumber(size_text));
}

RunSettings MakeRunSettings(int picture_count, int picture_size) {
  RunSettings settings;
  settings.picture_count = picture_count;
  settings.picture_size = picture_size;
  settings.frame_delay = FrameDelay(picture_count);
  settings.geometry = PictureGeometry::Square(picture_size);
  return settings;
}

RunSettings MakeRunSettings(int picture_count, PictureGeometry geometry) {
  if (geometry.square()) return MakeRunSettings(picture_count, geometry.width);
  RunSettings settings;
  settings.picture_count = picture_count;
  settings.picture_size = 0;
  settings.frame_delay = FrameDelay(picture_count);
  settings.geometry = geometry;
  return settings;
}

std::uint8_t FrameDelay(int picture_count) {
  // floor(150 / count), overridden above 30 and below 3 pictures; tested in
  // that order the division never sees a count below 3.
  if (picture_count < 3) return 50;
  if (picture_count > 30) return 5;
  return static_cast<std::uint8_t>(150 / picture_count);
}

}  // namespace zorella
