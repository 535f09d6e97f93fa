#pragma once

#include <functional>

#include "generation/pattern_parameters.h"
#include "generation/run_checks.h"
#include "gif/byte_sink.h"

namespace zorella {

// What makes a picture besides the pattern parameters.
struct PictureOptions {
  bool carpet = false;  // the Persian-carpet box, the same for every frame
  int brightness = 0;   // slider values, see ComputeColourTable
  int contrast = 100;
};

// Called after each encoded row with the frame (1..count) and the row
// (1..size) just encoded; return false to stop the picture there.
using RowProgress = std::function<bool(int frame, int row)>;

// Writes a whole picture into `sink` on the calling thread: the head with
// the colour table of `parameters`, brightness and contrast, then every
// frame (synthesised and encoded row by row), then the trailer. An animated
// picture sets parameters.WaveIndex to 0, as the window does. Returns true
// when the picture is complete; false when `progress` asked to stop, in
// which case the sink holds an incomplete stream that the caller discards.
bool WritePicture(const RunSettings& settings, PatternParameters& parameters,
                  const PictureOptions& options, ByteSink& sink, const RowProgress& progress = {});

}  // namespace zorella
