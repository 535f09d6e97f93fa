#pragma once

#include "shared/limits.h"

namespace zorella {

// The sides of a picture in pixels. The window's pictures are square
// (width == height == the picture size); zorella-gen also makes wide and
// tall ones, up to kMaxPictureSide on each side.
struct PictureGeometry {
  int width = 0;
  int height = 0;

  static constexpr PictureGeometry Square(int size) { return {size, size}; }

  bool square() const { return width == height; }

  friend bool operator==(const PictureGeometry&, const PictureGeometry&) = default;
};

}  // namespace zorella
