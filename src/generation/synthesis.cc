#include "generation/synthesis.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace zorella {
namespace {

// Frequency multipliers are 1..3: wave index and carpet indexes are 0..2.
int Multiplier(std::uint8_t index) { return std::min<int>(index, kMaxWaveIndex) + 1; }

// Every value handled here lies in [1, 127], so truncation is floor.
inline std::uint8_t Index(double value) {
  return static_cast<std::uint8_t>(static_cast<int>(value));
}

// One row with carpet: row[j] = a AND floor(column[j] * factor + 64). A
// version for wider vector units is chosen at load time where the machine
// has them; both round every operation alike, so the bytes are the same.
// Not under ThreadSanitizer: the loader runs the choice before the
// sanitizer's runtime is set up, and the program crashes before main.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("avx2", "default")))
#endif
void CarpetRow(std::uint8_t a, const double* column, double factor, int size, std::uint8_t* row) {
  for (int j = 0; j < size; ++j) {
    row[j] = static_cast<std::uint8_t>(a & static_cast<int>(column[j] * factor + 64));
  }
}

}  // namespace

int FrameAmplitude(const PatternParameters& parameters, int picture_count, int current_frame) {
  const int amplitude =
      picture_count == 1 ? parameters.AmplitudeBase + 5 : std::abs(64 - current_frame);
  // Within 0..63 the indexes stay within 0..127.
  return std::clamp(amplitude, 0, 63);
}

void FrameSynthesizer::Prepare(Waves& waves, int length) {
  if (waves.length == length) return;
  waves.length = length;
  const double s = length;
  for (int m = 1; m <= 3; ++m) {
    waves.wave[m].resize(length);
    for (int i = 1; i <= length; ++i) {
      waves.wave[m][i - 1] = std::sin(i / s * 6.28 * m + 1.57);
    }
  }
}

void FrameSynthesizer::Synthesize(const PatternParameters& parameters, PictureGeometry geometry,
                                  int picture_count, int current_frame, bool carpet,
                                  PixelField& field) {
  const int width = geometry.width;
  const int height = geometry.height;
  field.Resize(width, height);
  if (width <= 0 || height <= 0) return;
  Prepare(rows_, height);
  Prepare(columns_, width);
  column_.resize(width);

  const double amplitude = FrameAmplitude(parameters, picture_count, current_frame);
  const std::vector<double>& row_wave = rows_.wave[Multiplier(parameters.WaveIndex)];
  const std::vector<double>& column_wave = columns_.wave[Multiplier(parameters.WaveIndex)];
  const std::vector<double>& factor1 = rows_.wave[Multiplier(parameters.CarpetIndexX)];
  const std::vector<double>& factor2 = rows_.wave[Multiplier(parameters.CarpetIndexY)];
  double* const column = column_.data();
  for (int j = 0; j < width; ++j) column[j] = amplitude * column_wave[j];

  if (!carpet) {
    // Both factors are 1.0 and x * 1.0 == x: every row ANDs its own index
    // with the same column indexes.
    indexes_.resize(width);
    std::uint8_t* const b = indexes_.data();
    for (int j = 0; j < width; ++j) b[j] = Index(column[j] + 64);
    for (int i = 0; i < height; ++i) {
      const std::uint8_t a = Index(amplitude * row_wave[i] + 64);
      std::uint8_t* const row = field.Row(i).data();
      for (int j = 0; j < width; ++j) row[j] = static_cast<std::uint8_t>(a & b[j]);
    }
    return;
  }

  for (int i = 0; i < height; ++i) {
    const std::uint8_t a = Index(amplitude * row_wave[i] * factor1[i] + 64);
    CarpetRow(a, column, factor2[i], width, field.Row(i).data());
  }
}

}  // namespace zorella
