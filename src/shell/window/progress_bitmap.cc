#include "shell/window/progress_bitmap.h"

#include <algorithm>

namespace zorella {

namespace {

int BlockFirstColumn(int j) { return 1 + 9 * (j - 1); }
int BlockLastColumn(int j) { return std::min(7 + 9 * (j - 1), kProgressBitmapWidth - 2); }

}  // namespace

QRect ProgressChange(int from, int to) {
  from = std::clamp(from, 0, kProgressBitmapCount - 1);
  to = std::clamp(to, 0, kProgressBitmapCount - 1);
  if (from == to) return {};
  const int first_block = std::min(from, to) + 1;
  const int last_block = std::max(from, to);
  return QRect(QPoint(BlockFirstColumn(first_block), 1), QPoint(BlockLastColumn(last_block), 11));
}

QImage ProgressBitmap(int k) {
  k = std::clamp(k, 0, kProgressBitmapCount - 1);
  QImage image(kProgressBitmapWidth, kProgressBitmapHeight, QImage::Format_RGB888);
  image.fill(QColor::fromRgb(kProgressBackground));
  for (int j = 1; j <= k; ++j) {
    const int first = BlockFirstColumn(j);
    const int last = BlockLastColumn(j);
    for (int y = 1; y <= 11; ++y) {
      for (int x = first; x <= last; ++x) image.setPixel(x, y, kProgressBlock);
    }
  }
  return image;
}

}  // namespace zorella
