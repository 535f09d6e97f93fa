#include "png/png_writer.h"

#include <spng.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace zorella {
namespace {

[[noreturn]] void Fail(const char* step, int error) {
  throw std::runtime_error(std::string("PNG encoder: ") + step + ": " + spng_strerror(error));
}

void Check(const char* step, int error) {
  if (error != 0) Fail(step, error);
}

int WriteToSink(spng_ctx*, void* user, void* data, std::size_t length) {
  static_cast<ByteSink*>(user)->Append(
      std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(data), length));
  return 0;
}

}  // namespace

struct PngWriter::Encoder {
  struct Free {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
  };
  std::unique_ptr<spng_ctx, Free> context;
  int width = 0;
  int height = 0;
  int colours = 0;
  int rows = 0;
  std::vector<std::string> texts;  // libspng reads them when it writes the chunks
};

PngWriter::PngWriter(int width, int height, std::span<const std::uint8_t> colours,
                     const std::vector<PngText>& texts, ByteSink& sink)
    : encoder_(std::make_unique<Encoder>()) {
  Encoder& e = *encoder_;
  if (width < 1 || height < 1 || colours.empty() || colours.size() % 3 != 0 ||
      colours.size() > 3 * 256) {
    throw std::runtime_error("PNG encoder: a picture of no pixels or a wrong colour table");
  }
  e.width = width;
  e.height = height;
  e.colours = static_cast<int>(colours.size() / 3);
  e.context.reset(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!e.context) throw std::runtime_error("PNG encoder: out of memory");
  spng_ctx* context = e.context.get();
  Check("stream", spng_set_png_stream(context, WriteToSink, &sink));
  // Fixed rather than left to the library's defaults, so that the bytes stay
  // put: the best compression, and each row's filter chosen among all five
  // (on our patterns that gives smaller files than no filter, overall).
  Check("compression", spng_set_option(context, SPNG_IMG_COMPRESSION_LEVEL, 9));
  Check("filter", spng_set_option(context, SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_ALL));

  spng_ihdr header{};
  header.width = static_cast<std::uint32_t>(width);
  header.height = static_cast<std::uint32_t>(height);
  header.bit_depth = 8;
  header.color_type = SPNG_COLOR_TYPE_INDEXED;
  Check("header", spng_set_ihdr(context, &header));

  spng_plte palette{};
  palette.n_entries = static_cast<std::uint32_t>(e.colours);
  for (int i = 0; i < e.colours; ++i) {
    palette.entries[i].red = colours[3 * i];
    palette.entries[i].green = colours[3 * i + 1];
    palette.entries[i].blue = colours[3 * i + 2];
  }
  Check("colour table", spng_set_plte(context, &palette));

  if (!texts.empty()) {
    std::vector<spng_text> chunks(texts.size());
    for (std::size_t k = 0; k < texts.size(); ++k) {
      const PngText& text = texts[k];
      if (text.keyword.empty() || text.keyword.size() >= sizeof chunks[k].keyword) {
        throw std::runtime_error("PNG encoder: a text keyword of 1 to 79 characters is needed");
      }
      std::memcpy(chunks[k].keyword, text.keyword.data(), text.keyword.size());
      chunks[k].type = SPNG_TEXT;
      e.texts.push_back(text.text);
    }
    for (std::size_t k = 0; k < texts.size(); ++k) {
      chunks[k].text = e.texts[k].data();
      chunks[k].length = e.texts[k].size();
    }
    Check("text", spng_set_text(context, chunks.data(), static_cast<std::uint32_t>(chunks.size())));
  }
  Check("image", spng_encode_image(context, nullptr, 0, SPNG_FMT_PNG,
                                   SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE));
}

PngWriter::~PngWriter() = default;

void PngWriter::EncodeRow(std::span<const std::uint8_t> indexes) {
  Encoder& e = *encoder_;
  if (indexes.size() != static_cast<std::size_t>(e.width) || e.rows == e.height) {
    throw std::runtime_error("PNG encoder: a row of the wrong length, or a row too many");
  }
  if (std::any_of(indexes.begin(), indexes.end(),
                  [&](std::uint8_t index) { return index >= e.colours; })) {
    throw std::runtime_error("PNG encoder: a colour index beyond the colour table");
  }
  const int result = spng_encode_row(e.context.get(), indexes.data(), indexes.size());
  ++e.rows;
  // The last row finishes the image data and, with SPNG_ENCODE_FINALIZE, the
  // stream: the library says so with SPNG_EOI.
  if (result != 0 && !(result == SPNG_EOI && e.rows == e.height)) Fail("row", result);
}

void PngWriter::Finish() {
  if (encoder_->rows != encoder_->height) {
    throw std::runtime_error("PNG encoder: the picture ends before its last row");
  }
}

}  // namespace zorella
