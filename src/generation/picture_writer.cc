#include "generation/picture_writer.h"

#include "generation/palette.h"
#include "gif/stream_writer.h"

namespace zorella {

PictureWriter::PictureWriter(const RunSettings& settings, PatternParameters& parameters,
                             ByteSink& sink)
    : settings_(settings), parameters_(parameters), sink_(sink) {
  // An animation keeps the shape and changes only the amplitude.
  if (settings_.picture_count > 1) parameters_.WaveIndex = 0;
}

void PictureWriter::BeginStream(int brightness, int contrast) {
  const ColourTable colours = ComputeColourTable(parameters_, brightness, contrast);
  WriteStreamHead(settings_.geometry.width, settings_.geometry.height, colours.bytes(), sink_);
}

void PictureWriter::BeginFrame(int frame, bool carpet) {
  if (!synthesizer_) synthesizer_.emplace();
  if (!encoder_) encoder_.emplace();
  WriteFrameHead(settings_.geometry.width, settings_.geometry.height, settings_.frame_delay, sink_);
  encoder_->BeginImageData(sink_);
  synthesizer_->Synthesize(parameters_, settings_.geometry, settings_.picture_count, frame, carpet,
                           field_);
}

void PictureWriter::EncodeRow(int row) { encoder_->EncodeRow(field_.Row(row - 1)); }

void PictureWriter::EndFrame() { encoder_->EndImageData(); }

void PictureWriter::AppendFrame(std::span<const std::uint8_t> frame_bytes) {
  sink_.Append(frame_bytes);
}

void PictureWriter::Finish() { WriteTrailer(sink_); }

bool WritePicture(const RunSettings& settings, PatternParameters& parameters,
                  const PictureOptions& options, ByteSink& sink, const RowProgress& progress) {
  PictureWriter writer(settings, parameters, sink);
  writer.BeginStream(options.brightness, options.contrast);
  for (int frame = 1; frame <= settings.picture_count; ++frame) {
    writer.BeginFrame(frame, options.carpet);
    for (int row = 1; row <= settings.geometry.height; ++row) {
      writer.EncodeRow(row);
      if (progress && !progress(frame, row)) return false;
    }
    writer.EndFrame();
  }
  writer.Finish();
  return true;
}

void EncodeFrame(const PixelField& field, LzwEncoder& encoder, ByteSink& sink) {
  encoder.BeginImageData(sink);
  for (int row = 0; row < field.height(); ++row) encoder.EncodeRow(field.Row(row));
  encoder.EndImageData();
}

}  // namespace zorella
