#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace zorella {

// Where the bytes of a stream (a picture, a tune) go. Writers only ever
// append.
//
// A sink never throws and never reports an error per call: a sink that cannot
// store the bytes (a full disk, say) remembers its first failure and ignores
// everything after it, and the owner of the sink asks it once, at the end,
// whether the stream arrived (see SafeFile::Commit). This keeps the encoder's
// inner loop free of error paths.
class ByteSink {
 public:
  virtual ~ByteSink() = default;

  // Appends `bytes` to the stream.
  virtual void Append(std::span<const std::uint8_t> bytes) = 0;

  void Append(std::uint8_t byte) { Append(std::span<const std::uint8_t>(&byte, 1)); }
};

// Keeps the whole stream in memory; for tests and for encoding a frame apart
// from the file it will end up in.
class MemorySink final : public ByteSink {
 public:
  using ByteSink::Append;
  void Append(std::span<const std::uint8_t> bytes) override {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  }

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  std::vector<std::uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace zorella
