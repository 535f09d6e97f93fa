#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "generation/pattern_parameters.h"
#include "generation/run_checks.h"
#include "generation/synthesis.h"
#include "gif/lzw_encoder.h"
#include "shared/byte_sink.h"
#include "shared/limits.h"

namespace zorella {

// What makes a picture besides the pattern parameters.
struct PictureOptions {
  bool carpet = false;                  // the Persian-carpet box, the same for every frame
  int brightness = kDefaultBrightness;  // slider values, see ComputeColourTable
  int contrast = kDefaultContrast;
};

// The one writer of a picture stream: it drives the synthesis and the GIF
// writer, step by step, so that every caller (the window's run, WritePicture,
// the parallel pipeline of zorella-gen) writes the same bytes for the same
// settings. A whole picture is, in this order:
//
//   BeginStream(brightness, contrast)
//   for frame = 1 .. settings.picture_count:
//     BeginFrame(frame, carpet)
//     EncodeRow(row) for row = 1 .. settings.geometry.height
//     EndFrame()
//   Finish()
//
// A driver may do anything between two steps (the window yields to its
// events between rows) and may stop after any step: the sink then holds an
// incomplete stream for the driver to discard.
//
// The rules of a run's frames live here and nowhere else:
//   - an animation (picture_count > 1) draws every frame with wave index 0:
//     the constructor sets parameters.WaveIndex to 0, and it stays 0 for
//     later repeats of the pattern;
//   - the amplitude of each frame is FrameAmplitude (via FrameSynthesizer);
//   - every frame head carries the frame delay of `settings` (FrameDelay).
//
// Frames are independent. A writer that is given only BeginFrame, the rows
// and EndFrame writes the bytes of one whole frame (frame head and image
// data) into its sink; so worker threads may each make whole frames with a
// writer and a buffer of their own, and the writer of the file appends them
// in frame order with AppendFrame between its BeginStream and Finish.
//
// `parameters` and `sink` must outlive the writer; `parameters` is read
// again at every frame. Not thread-safe: one writer per thread.
class PictureWriter {
 public:
  // REQUIRES: settings checked (CheckRunInput or MakeRunSettings);
  // parameters within range.
  PictureWriter(const RunSettings& settings, PatternParameters& parameters, ByteSink& sink);

  PictureWriter(const PictureWriter&) = delete;
  PictureWriter& operator=(const PictureWriter&) = delete;

  // Appends the stream head: screen of the settings' geometry, the
  // colour table of the parameters with `brightness` and `contrast`
  // (ComputeColourTable), the loop extension and the comment.
  void BeginStream(int brightness, int contrast);

  // Appends the head of frame `frame` (1..picture_count), starts its image
  // data and synthesises its pixels with `carpet`, the Persian-carpet box as
  // it stands for this frame. Does not yield or call back.
  void BeginFrame(int frame, bool carpet);

  // Encodes row `row` (1..geometry.height) of the current frame.
  // REQUIRES: rows in order, each once, between BeginFrame and EndFrame.
  void EncodeRow(int row);

  // Ends the current frame's image data; every byte of the frame has then
  // reached the sink.
  void EndFrame();

  // Appends the bytes of a whole frame that another writer of the same
  // picture made (see above). REQUIRES: frames appended in frame order.
  void AppendFrame(std::span<const std::uint8_t> frame_bytes);

  // Appends the trailer: the stream is complete.
  void Finish();

  // The pixels of the current frame (valid from BeginFrame on).
  const PixelField& field() const { return field_; }

 private:
  const RunSettings settings_;
  PatternParameters& parameters_;
  ByteSink& sink_;
  // Made at the first frame: a writer that only appends frames made
  // elsewhere needs neither.
  std::optional<FrameSynthesizer> synthesizer_;
  std::optional<LzwEncoder> encoder_;
  PixelField field_;
};

// Called after each encoded row with the frame (1..count) and the row
// (1..geometry.height) just encoded; return false to stop the picture there.
using RowProgress = std::function<bool(int frame, int row)>;

// Writes a whole picture into `sink` on the calling thread with one
// PictureWriter: every step in order, `progress` after each row. Returns
// true when the picture is complete; false when `progress` asked to stop, in
// which case the sink holds an incomplete stream that the caller discards.
bool WritePicture(const RunSettings& settings, PatternParameters& parameters,
                  const PictureOptions& options, ByteSink& sink, const RowProgress& progress = {});

// Writes the image data of `field` (BeginImageData, every row top to bottom,
// EndImageData) with `encoder`: the frame without its head.
void EncodeFrame(const PixelField& field, LzwEncoder& encoder, ByteSink& sink);

}  // namespace zorella
