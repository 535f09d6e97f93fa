#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "generation/picture_geometry.h"

namespace zorella {

// Limits of a generation run.
inline constexpr int kMinPictureCount = 1;
inline constexpr int kMaxPictureCount = 100;
inline constexpr int kMinPictureSize = 10;
inline constexpr int kMaxPictureSize = 1000;

// A message for the user: a modal box with this title and text (the
// exclamation icon and one OK button are the front end's business). Texts
// of two lines are joined with "\r\n". UTF-8.
struct RunMessage {
  std::string title;
  std::string text;

  friend bool operator==(const RunMessage&, const RunMessage&) = default;
};

// The checked values of a run, fixed at its start.
struct RunSettings {
  int picture_count = 1;          // 1..100: frames of the picture
  int picture_size = 10;          // side of the square in pixels: 10..1000 in the window
  std::uint8_t size_low = 10;     // picture_size % 256
  std::uint8_t size_high = 0;     // picture_size / 256
  std::uint8_t frame_delay = 50;  // FrameDelay(picture_count), 1/100 s
  // The picture's sides, which everything that makes the picture reads:
  // picture_size x picture_size for a square. A picture that is not square
  // (zorella-gen's --size WxH) has picture_size and its bytes 0.
  PictureGeometry geometry = PictureGeometry::Square(10);

  friend bool operator==(const RunSettings&, const RunSettings&) = default;
};

// Titles and texts of the run's messages.
inline constexpr std::string_view kInputErrorTitle = "Ошибочка";
inline constexpr std::string_view kTooManyPicturesText =
    "Количество картинок не должно превышать 100.";
inline constexpr std::string_view kTooFewPicturesText =
    "Количество картинок должно быть не меньше, чем одна.";
inline constexpr std::string_view kTooLargeText =
    "Ширина и высота картинок не должны привышать 1000 пикселей.";
inline constexpr std::string_view kTooSmallText =
    "Ширина и высота картинок должны быть не меньше, чем 10 пикселей.";
inline constexpr std::string_view kExistingFileTitle = "Ошибка";
inline constexpr std::string_view kStoppedTitle = "Операция прервана";
inline constexpr std::string_view kStoppedText = "Процесс был прерван.\r\nСохранение не произошло.";
inline constexpr std::string_view kClosedTitle = "Выход из программы";
inline constexpr std::string_view kClosedText =
    "Процесс не был завершён.\r\nСохранение не произошло.";

// Reads the number of pictures and the picture size from the texts of the
// two fields (ReadNumber, rounded down) and checks them in this order:
// count above 100, count below 1, size above 1000, size below 10. Returns
// the message of the first check that fails, or the settings of the run
// (size bytes and frame delay filled in) when all pass. The size text is
// not looked at when the count is refused.
std::variant<RunSettings, RunMessage> CheckRunInput(std::string_view count_text,
                                                    std::string_view size_text);

// The same checks on numbers already read (they are rounded down first, so
// 2.9 counts as 2). Infinite values are refused like any other out-of-range
// value; NaN is refused as "below the minimum".
std::variant<RunSettings, RunMessage> CheckRunValues(double picture_count, double picture_size);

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

// "В этой папке уже есть такой файл :" CR LF path "." titled "Ошибка".
RunMessage ExistingFileMessage(std::string_view path);
// The run was stopped by the user ("Операция прервана").
RunMessage StoppedMessage();
// The window was closed during a run ("Выход из программы").
RunMessage ClosedMessage();

}  // namespace zorella
