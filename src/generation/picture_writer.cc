#include "generation/picture_writer.h"

#include <vector>

#include "generation/palette.h"
#include "gif/comment.h"
#include "gif/compact_encoder.h"
#include "gif/lzw_encoder.h"
#include "gif/stream_writer.h"
#include "png/png_writer.h"

namespace zorella {

void ApplyAnimationRule(PatternParameters& parameters, int picture_count) {
  if (picture_count > 1) parameters.WaveIndex = 0;
}

PictureWriter::PictureWriter(const RunSettings& settings, PatternParameters& parameters,
                             ByteSink& sink, PictureForm form)
    : settings_(settings), parameters_(parameters), sink_(sink), form_(form) {
  ApplyAnimationRule(parameters_, settings_.picture_count);
}

PictureWriter::~PictureWriter() = default;

void PictureWriter::BeginStream(int brightness, int contrast) {
  const ColourTable colours = ComputeColourTable(parameters_, brightness, contrast);
  const int width = settings_.geometry.width;
  const int height = settings_.geometry.height;
  if (form_ == PictureForm::kPng) {
    png_ = std::make_unique<PngWriter>(width, height, colours.bytes(),
                                       std::vector<PngText>{
                                           {kPngCommentKeyword, CommentText()},
                                           {kPngPatternKeyword, FormatPatternCode(parameters_)},
                                       },
                                       sink_);
  } else {
    WriteStreamHead(width, height, colours.bytes(), sink_);
  }
}

bool PictureWriter::WriteFrame(int frame, bool carpet, const FrameRows& go_on) {
  if (!synthesizer_) synthesizer_ = std::make_unique<FrameSynthesizer>();
  const bool png = form_ == PictureForm::kPng;
  const bool compact = form_ == PictureForm::kCompact;
  const bool frozen = form_ == PictureForm::kDefault;
  if (compact && !compact_encoder_) compact_encoder_ = std::make_unique<CompactLzwEncoder>();
  if (frozen && !encoder_) encoder_ = std::make_unique<LzwEncoder>();

  const int width = settings_.geometry.width;
  const int height = settings_.geometry.height;
  if (!png) {
    WriteFrameHead(width, height, settings_.frame_delay, sink_,
                   compact ? FirstSubBlock::kInData : FirstSubBlock::kInHead);
  }
  if (frozen) encoder_->BeginImageData(sink_);
  synthesizer_->Synthesize(parameters_, settings_.geometry, settings_.picture_count, frame, carpet,
                           field_);
  if (go_on && !go_on(0)) return false;
  for (int row = 1; row <= height; ++row) {
    if (frozen) encoder_->EncodeRow(field_.Row(row - 1));
    if (png) png_->EncodeRow(field_.Row(row - 1));
    if (go_on && !go_on(row)) return false;
  }
  if (compact) {
    compact_encoder_->EncodeFrame(field_.pixels(), static_cast<std::size_t>(width), sink_);
  }
  if (frozen) encoder_->EndImageData();
  return true;
}

void PictureWriter::AppendFrame(std::span<const std::uint8_t> frame_bytes) {
  sink_.Append(frame_bytes);
}

void PictureWriter::Finish() {
  if (png_) {
    png_->Finish();
  } else {
    WriteTrailer(sink_);
  }
}

bool WritePicture(const RunSettings& settings, PatternParameters& parameters,
                  const PictureOptions& options, ByteSink& sink, const RowProgress& progress) {
  PictureWriter writer(settings, parameters, sink, options.form);
  writer.BeginStream(options.brightness, options.contrast);
  for (int frame = 1; frame <= settings.picture_count; ++frame) {
    const bool complete = writer.WriteFrame(frame, options.carpet, [&](int rows_done) {
      return rows_done == 0 || !progress || progress(frame, rows_done);
    });
    if (!complete) return false;
  }
  writer.Finish();
  return true;
}

}  // namespace zorella
