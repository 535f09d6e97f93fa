#pragma once

// The largest job (100 frames of 1000 x 1000) as the benchmarks share it:
// two typical patterns, their pixel fields, and giflib encoding them.

#include <gif_lib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "generation/palette.h"
#include "generation/pattern_parameters.h"
#include "generation/picture_writer.h"
#include "generation/synthesis.h"

namespace zorella::bench {

inline constexpr int kFrames = 100;
inline constexpr int kSize = 1000;

struct Job {
  const char* name;
  PatternParameters parameters;
  bool carpet;
  const char* pattern_code;  // the same parameters as zorella-gen's --pattern
};

// Plain with the middle wave, carpet with the banded factors.
inline constexpr Job kJobs[] = {{"plain", {1, 2, 3, 30, 1, 0, 0}, false, "1,2,3,30,1,0,0"},
                                {"carpet", {2, 0, 1, 45, 0, 1, 2}, true, "2,0,1,45,0,1,2"}};

// The 100 pixel fields of job `job` (0 or 1), made once.
inline const std::vector<PixelField>& Fields(int job) {
  static std::vector<PixelField> fields[2];
  if (fields[job].empty()) {
    FrameSynthesizer synthesizer;
    PatternParameters p = kJobs[job].parameters;
    ApplyAnimationRule(p, kFrames);
    fields[job].resize(kFrames);
    for (int f = 0; f < kFrames; ++f) {
      synthesizer.Synthesize(p, kSize, kFrames, f + 1, kJobs[job].carpet, fields[job][f]);
    }
  }
  return fields[job];
}

inline int WriteToVector(GifFileType* gif, const GifByteType* bytes, int length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
  out->insert(out->end(), bytes, bytes + length);
  return length;
}

// giflib's EGifPutLine, row by row, writing the fields of `job` into `out`
// (memory); returns the stream's size.
inline std::size_t GiflibEncode(int job, std::vector<std::uint8_t>& out) {
  out.clear();
  int error = 0;
  GifFileType* gif = EGifOpen(&out, WriteToVector, &error);
  if (gif == nullptr) std::abort();
  const ColourTable table = ComputeColourTable(kJobs[job].parameters, 0, 100);
  GifColorType colours[kColourCount];
  for (int i = 0; i < kColourCount; ++i) {
    colours[i] = GifColorType{table.red(i), table.green(i), table.blue(i)};
  }
  ColorMapObject* map = GifMakeMapObject(kColourCount, colours);
  EGifSetGifVersion(gif, true);
  if (EGifPutScreenDesc(gif, kSize, kSize, 8, 0, map) != GIF_OK) std::abort();
  std::vector<GifPixelType> line(kSize);
  for (const PixelField& field : Fields(job)) {
    if (EGifPutImageDesc(gif, 0, 0, kSize, kSize, false, nullptr) != GIF_OK) std::abort();
    for (int r = 0; r < kSize; ++r) {
      std::memcpy(line.data(), field.Row(r).data(), kSize);
      if (EGifPutLine(gif, line.data(), kSize) != GIF_OK) std::abort();
    }
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out.size();
}

}  // namespace zorella::bench
