#include "support/gif_decoder.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

#include "support/temp_folder.h"

namespace zorella::test_support {
namespace {

struct Reader {
  std::span<const std::uint8_t> bytes;
  std::size_t at = 0;
};

int Read(GifFileType* gif, GifByteType* into, int length) {
  auto* reader = static_cast<Reader*>(gif->UserData);
  const std::size_t n =
      std::min<std::size_t>(static_cast<std::size_t>(length), reader->bytes.size() - reader->at);
  if (n > 0) std::memcpy(into, reader->bytes.data() + reader->at, n);
  reader->at += n;
  return static_cast<int>(n);
}

void Collect(int count, const ExtensionBlock* blocks, GifPicture& picture) {
  bool netscape = false;
  for (int i = 0; i < count; ++i) {
    const ExtensionBlock& block = blocks[i];
    const Bytes bytes(block.Bytes, block.Bytes + block.ByteCount);
    if (block.Function == COMMENT_EXT_FUNC_CODE) {
      picture.comments.emplace_back(bytes.begin(), bytes.end());
    } else if (block.Function == APPLICATION_EXT_FUNC_CODE) {
      picture.application_blocks.push_back(bytes);
      netscape = bytes.size() == 11 && std::memcmp(bytes.data(), "NETSCAPE2.0", 11) == 0;
    } else if (block.Function == CONTINUE_EXT_FUNC_CODE) {
      picture.application_blocks.push_back(bytes);
      // The loop sub-block: 1, then the count, low byte first.
      if (netscape && bytes.size() == 3 && bytes[0] == 1) {
        picture.loop_count = bytes[1] | (bytes[2] << 8);
      }
      netscape = false;
    }
  }
}

}  // namespace

GifPicture DecodeGif(std::span<const std::uint8_t> stream) {
  Reader reader{stream};
  GifPicture picture;
  int error = 0;
  GifFileType* gif = DGifOpen(&reader, Read, &error);
  if (gif == nullptr) {
    picture.error = error;
    return picture;
  }
  if (DGifSlurp(gif) != GIF_OK) {
    picture.error = gif->Error;
    DGifCloseFile(gif, &error);
    return picture;
  }
  picture.width = gif->SWidth;
  picture.height = gif->SHeight;
  if (gif->SColorMap != nullptr) {
    for (int i = 0; i < gif->SColorMap->ColorCount; ++i) {
      const GifColorType c = gif->SColorMap->Colors[i];
      picture.colours.insert(picture.colours.end(), {c.Red, c.Green, c.Blue});
    }
  }
  Collect(gif->ExtensionBlockCount, gif->ExtensionBlocks, picture);
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    Collect(image.ExtensionBlockCount, image.ExtensionBlocks, picture);
    const std::size_t pixels =
        static_cast<std::size_t>(image.ImageDesc.Width) * image.ImageDesc.Height;
    picture.frames.emplace_back(image.RasterBits, image.RasterBits + pixels);
    picture.widths.push_back(image.ImageDesc.Width);
    picture.heights.push_back(image.ImageDesc.Height);
    GraphicsControlBlock control;
    const bool has_control = DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK;
    picture.delays.push_back(has_control ? control.DelayTime : -1);
    picture.disposals.push_back(has_control ? control.DisposalMode : -1);
  }
  DGifCloseFile(gif, &error);
  picture.ok = true;
  return picture;
}

GifPicture DecodeGifFile(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) {
    GifPicture picture;
    picture.error = D_GIF_ERR_OPEN_FAILED;
    return picture;
  }
  return DecodeGif(ReadBytes(path));
}

}  // namespace zorella::test_support
