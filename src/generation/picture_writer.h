#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "generation/pattern_parameters.h"
#include "generation/run_checks.h"
#include "generation/synthesis.h"
#include "shared/byte_sink.h"
#include "shared/limits.h"

namespace zorella {

class LzwEncoder;
class CompactLzwEncoder;
class PngWriter;

// The form of a picture. The three hold the same pixels and the same colour
// table for the same settings and parameters.
//   kDefault: a GIF stream, the window's form, LzwEncoder: the code table
//             frozen once full, sub-blocks of exactly 254 bytes.
//   kCompact: a GIF stream of CompactLzwEncoder: a much smaller file that
//             clears its table where that pays, sub-blocks of up to 255
//             bytes; everything around the image data (the head, the frame
//             heads but for the first sub-block's size byte, the trailer) is
//             that of kDefault.
//   kPng:     a still picture as a palette PNG stream (PngWriter): the
//             colour table's 128 entries as its palette, and the comment
//             (CommentText) and the pattern code (FormatPatternCode) as text
//             chunks with the keywords below, before the image data.
enum class PictureForm { kDefault, kCompact, kPng };

// The keywords of a kPng picture's two text chunks.
inline constexpr char kPngCommentKeyword[] = "Comment";
inline constexpr char kPngPatternKeyword[] = "Pattern";

// What makes a picture besides the settings and the pattern parameters.
struct PictureOptions {
  bool carpet = false;                  // the Persian-carpet box, the same for every frame
  int brightness = kDefaultBrightness;  // slider values, see ComputeColourTable
  int contrast = kDefaultContrast;
  PictureForm form = PictureForm::kDefault;
};

// The rule of an animation: a picture of more than one frame keeps the
// shape and changes only the amplitude, so it draws every frame with wave
// index 0, and the parameters keep 0 for later repeats of the pattern.
// PictureWriter applies it when it is made; nothing else does.
void ApplyAnimationRule(PatternParameters& parameters, int picture_count);

// Asked inside a frame with the rows of it encoded so far: 0 right after
// the frame's head (before the first row), then after each row; return
// false to stop the picture there.
using FrameRows = std::function<bool(int rows_done)>;

// The one writer of a picture stream, for every form (PictureForm): it
// drives the synthesis and the GIF or PNG writer, step by step, so that
// every caller (the window's run, WritePicture, each worker of zorella-gen's
// parallel pipeline) writes the same bytes for the same settings, with the
// same frame loop and the same calls of go_on. A whole picture is, in this
// order:
//
//   BeginStream(brightness, contrast)
//   WriteFrame(frame, carpet, go_on) for frame = 1 .. settings.picture_count
//   Finish()
//
// A driver may do anything in go_on (the window yields to its events there)
// and may stop at any point: the sink then holds an incomplete stream for
// the driver to discard.
//
// The rules of a run's frames live here and nowhere else:
//   - an animation draws every frame with wave index 0 (ApplyAnimationRule,
//     applied to `parameters` by the constructor);
//   - the amplitude of each frame is FrameAmplitude (via FrameSynthesizer);
//   - every frame head carries the frame delay of `settings` (FrameDelay).
//
// The frames of a GIF stream are independent. A writer of a GIF form that
// is given only WriteFrame writes the bytes of whole frames (frame head and
// image data) into its sink; so worker threads may each make whole frames
// with a writer and a buffer of their own, and the writer of the file
// appends them in frame order with AppendFrame between its BeginStream and
// Finish. A PNG stream is one piece: its writer takes every step itself.
//
// `parameters` and `sink` must outlive the writer; `parameters` is read
// again at every frame. Not thread-safe: one writer per thread.
class PictureWriter {
 public:
  // REQUIRES: settings checked (CheckRunInput or MakeRunSettings);
  // parameters within range; for kPng, settings.picture_count == 1.
  PictureWriter(const RunSettings& settings, PatternParameters& parameters, ByteSink& sink,
                PictureForm form = PictureForm::kDefault);
  ~PictureWriter();

  PictureWriter(const PictureWriter&) = delete;
  PictureWriter& operator=(const PictureWriter&) = delete;

  // Appends the stream head: for a GIF form the screen of the settings'
  // geometry, the colour table of the parameters with `brightness` and
  // `contrast` (ComputeColourTable), the loop extension and the comment;
  // for kPng the same geometry and colour table and the two text chunks.
  void BeginStream(int brightness, int contrast);

  // Writes frame `frame` (1..picture_count): its head (GIF forms), its
  // pixels synthesised with `carpet` (the Persian-carpet box as it stands
  // for this frame), its rows encoded top to bottom with `go_on` asked
  // before the first and after each (see FrameRows), and the end of its
  // image data (GIF forms; a PNG's ends at Finish). Returns true when the
  // whole frame has gone into the encoder, false as soon as `go_on`
  // answered false. The synthesis, the head and the end of the frame do not
  // call back. The compact encoder takes the frame's pixels at once when
  // the frame ends: its rows are only counted.
  // REQUIRES: frames in order, each once (a worker's writer: any frames in
  // increasing order); for kPng, BeginStream first.
  bool WriteFrame(int frame, bool carpet, const FrameRows& go_on = {});

  // Appends the bytes of a whole frame that another writer of the same
  // picture made (see above). REQUIRES: a GIF form; frames appended in
  // frame order.
  void AppendFrame(std::span<const std::uint8_t> frame_bytes);

  // Appends the trailer (GIF) or ends the image data and the stream (PNG):
  // the stream is complete.
  void Finish();

 private:
  const RunSettings settings_;
  PatternParameters& parameters_;
  ByteSink& sink_;
  const PictureForm form_;
  // Made at the first frame: a writer that only appends frames made
  // elsewhere needs none of them.
  std::unique_ptr<FrameSynthesizer> synthesizer_;
  std::unique_ptr<LzwEncoder> encoder_;
  std::unique_ptr<CompactLzwEncoder> compact_encoder_;
  std::unique_ptr<PngWriter> png_;  // made by BeginStream
  PixelField field_;
};

// Called after each encoded row with the frame (1..count) and the row
// (1..geometry.height) just encoded; return false to stop the picture there.
using RowProgress = std::function<bool(int frame, int row)>;

// Writes a whole picture into `sink` on the calling thread with one
// PictureWriter of `options.form`: every step in order, `progress` after
// each row. Returns true when the picture is complete; false when `progress`
// asked to stop, in which case the sink holds an incomplete stream that the
// caller discards.
bool WritePicture(const RunSettings& settings, PatternParameters& parameters,
                  const PictureOptions& options, ByteSink& sink, const RowProgress& progress = {});

}  // namespace zorella
