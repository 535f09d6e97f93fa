#include "shell/window/progress_bitmap.h"

#include <algorithm>

namespace zorella {

QImage ProgressBitmap(int k) {
  k = std::clamp(k, 0, kProgressBitmapCount - 1);
  QImage image(kProgressBitmapWidth, kProgressBitmapHeight, QImage::Format_RGB888);
  image.fill(QColor::fromRgb(kProgressBackground));
  for (int j = 1; j <= k; ++j) {
    const int first = 1 + 9 * (j - 1);
    const int last = std::min(7 + 9 * (j - 1), kProgressBitmapWidth - 2);
    for (int y = 1; y <= 11; ++y) {
      for (int x = first; x <= last; ++x) image.setPixel(x, y, kProgressBlock);
    }
  }
  return image;
}

}  // namespace zorella
