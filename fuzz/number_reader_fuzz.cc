// Feeds arbitrary bytes to the number reader: it must neither crash, hang,
// read outside the text nor return NaN, and blanks in front must not
// change what it reads.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "generation/number_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const double value = zorella::ReadNumber(text);
  if (std::isnan(value)) std::abort();
  const double padded = zorella::ReadNumber(" \t" + std::string(text));
  if (!(padded == value) || std::signbit(padded) != std::signbit(value)) std::abort();
  return 0;
}
