#pragma once

namespace zorella {

// Sides of a picture that is not square (zorella-gen's --size WxH): from
// 10 to this many pixels each. The window's square pictures keep to the
// run's own limits (kMinPictureSize..kMaxPictureSize).
inline constexpr int kMinPictureSide = 10;
inline constexpr int kMaxPictureSide = 8192;

// The sides of a picture in pixels. The window's pictures are square
// (width == height == the picture size); zorella-gen also makes wide and
// tall ones.
struct PictureGeometry {
  int width = 0;
  int height = 0;

  static constexpr PictureGeometry Square(int size) { return {size, size}; }

  bool square() const { return width == height; }

  friend bool operator==(const PictureGeometry&, const PictureGeometry&) = default;
};

}  // namespace zorella
