#pragma once

#include <QImage>
#include <QRect>
#include <QRgb>

namespace zorella {

// The progress-bar pictures 200 to 232: bitmap 200 + k shows k filled blocks.
inline constexpr int kProgressBitmapCount = 33;  // k = 0..32
inline constexpr int kProgressBitmapWidth = 285;
inline constexpr int kProgressBitmapHeight = 13;
inline constexpr QRgb kProgressBackground = qRgb(224, 223, 227);
inline constexpr QRgb kProgressBlock = qRgb(178, 180, 191);

// The picture of progress step `k`, 285 x 13 pixels, RGB888: background
// kProgressBackground; block j (1..k) kProgressBlock over columns
// 1 + 9(j - 1) .. 7 + 9(j - 1) (block 32 stops at column 283) and rows 1..11.
// Column 284 and rows 0 and 12 are always background. A `k` outside 0..32 is
// clamped into it. Pure; thread-safe.
QImage ProgressBitmap(int k);

// The smallest rectangle of pixels in which the pictures of steps `from` and
// `to` differ (the blocks between them); empty when they are the same.
// Steps outside 0..32 are clamped. Pure; thread-safe.
QRect ProgressChange(int from, int to);

}  // namespace zorella
