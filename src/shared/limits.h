#pragma once

// The program's limits and defaults: one home for every front end (the
// window, zorella-gen) and for the core that checks them.

namespace zorella {

// A picture: 1 to 100 frames, a square of 10 to 1000 pixels on a side, or
// the fixed mobile size.
inline constexpr int kMinPictureCount = 1;
inline constexpr int kMaxPictureCount = 100;
inline constexpr int kMinPictureSize = 10;
inline constexpr int kMaxPictureSize = 1000;
inline constexpr int kMobileSize = 128;
// zorella-gen's --size WxH: a picture that need not be square, 10 to 8192
// pixels on each side.
inline constexpr int kMinPictureSide = 10;
inline constexpr int kMaxPictureSide = 8192;

// The brightness slider (SliderAnv1) and the contrast slider (SliderAnv2):
// ranges and start-up positions.
inline constexpr int kMinBrightness = -100;
inline constexpr int kMaxBrightness = 100;
inline constexpr int kDefaultBrightness = 0;
inline constexpr int kMinContrast = 9;
inline constexpr int kMaxContrast = 200;
inline constexpr int kDefaultContrast = 100;

}  // namespace zorella
