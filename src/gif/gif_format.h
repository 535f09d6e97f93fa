#pragma once

// The bytes of a picture stream (GIF89a) as this system writes it. Numbers
// of two bytes are little-endian. Layout of a whole file:
//
//   stream head
//     0   6  "GIF89a"                          kSignature
//     6   2  width  (size low, size high)
//     8   2  height (size low, size high)
//    10   1  0xF6  global table, 8 bits per primary, 128 entries
//    11   1  0x00  background colour index
//    12   1  0x00  no aspect ratio
//    13 384  colour table, 128 x (red, green, blue)
//   397  19  loop extension                     kLoopExtension
//   416 N+4  comment extension: 0x21 0xFE N text[N] 0x00
//   frame (once per frame)
//     0   8  graphic control extension: 0x21 0xF9 0x04 0x08 delay 0x00 0x00 0x00
//     8  10  image descriptor: 0x2C left(2) top(2) width(2) height(2) 0x00
//    18   1  0x07  LZW minimum code size
//    19   1  0xFE  size of the first data sub-block
//    20 ...  image data: sub-blocks of exactly 254 bytes, each followed by
//            0xFE while data follow; the last one padded with 0x00; then the
//            block terminator 0x00
//   trailer
//         1  0x3B
//
// A frame whose code stream takes n bytes takes
// kFrameHeadSize + 255 * (n / 254 + 1) bytes in the file.
//
// The compact form of the image data (CompactLzwEncoder) differs from
// offset 19 of each frame on: sub-blocks of up to 255 bytes, each after its
// own size byte (every one full but the last, none padded), then the block
// terminator. Everything else is the same.

#include <array>
#include <cstddef>
#include <cstdint>

namespace zorella::gif {

inline constexpr std::array<std::uint8_t, 6> kSignature = {'G', 'I', 'F', '8', '9', 'a'};

// Logical screen descriptor, packed fields:
//   1....... global colour table present
//   .111.... colour resolution: 8 bits per primary
//   ....0... not sorted
//   .....110 table of 2^(6+1) = 128 entries
inline constexpr std::uint8_t kScreenPacked = 0xF6;
inline constexpr std::uint8_t kBackgroundIndex = 0x00;
inline constexpr std::uint8_t kAspectRatio = 0x00;
inline constexpr int kColourTableSize = 384;

inline constexpr std::uint8_t kExtensionIntroducer = 0x21;
inline constexpr std::uint8_t kApplicationLabel = 0xFF;
inline constexpr std::uint8_t kCommentLabel = 0xFE;
inline constexpr std::uint8_t kGraphicControlLabel = 0xF9;
inline constexpr std::uint8_t kImageSeparator = 0x2C;
inline constexpr std::uint8_t kBlockTerminator = 0x00;
inline constexpr std::uint8_t kTrailer = 0x3B;

// Application extension that makes viewers loop the animation for ever:
//   0x21 0xFF 0x0B "NETSCAPE2.0" 0x03 0x01 loop count 0x0000 0x00
// clang-format off
inline constexpr std::array<std::uint8_t, 19> kLoopExtension = {
    kExtensionIntroducer, kApplicationLabel, 0x0B,
    'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0',
    0x03, 0x01, 0x00, 0x00, kBlockTerminator};
// clang-format on

// Graphic control extension, packed fields:
//   000..... reserved
//   ...010.. disposal: restore to background
//   ......0. no user input
//   .......0 no transparent colour
inline constexpr std::uint8_t kGraphicControlSize = 0x04;
inline constexpr std::uint8_t kGraphicControlPacked = 0x08;
// Image descriptor packed fields: no local table, not interlaced.
inline constexpr std::uint8_t kImagePacked = 0x00;

// LZW code stream of 7-bit colour indexes.
inline constexpr std::uint8_t kMinCodeSize = 7;
inline constexpr int kClearCode = 1 << kMinCodeSize;   // 128
inline constexpr int kEndCode = kClearCode + 1;        // 129
inline constexpr int kFirstFreeCode = kClearCode + 2;  // 130
inline constexpr int kFirstCodeWidth = kMinCodeSize + 1;
inline constexpr int kMaxCodeWidth = 12;
inline constexpr int kMaxCodes = 1 << kMaxCodeWidth;  // 4096

// Data sub-blocks: the default image data (LzwEncoder) cut theirs to
// exactly kSubBlockSize bytes; a sub-block's size is one byte, so none holds
// more than kMaxSubBlockSize, which is what the compact image data
// (CompactLzwEncoder) fill.
inline constexpr int kSubBlockSize = 254;
inline constexpr std::uint8_t kSubBlockSizeByte = 0xFE;
inline constexpr std::size_t kMaxSubBlockSize = 255;

// Bytes of a frame up to and including the first sub-block's size byte.
inline constexpr int kFrameHeadSize = 20;

}  // namespace zorella::gif
