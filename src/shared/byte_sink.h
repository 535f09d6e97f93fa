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
class PlacedWrites;

class ByteSink {
 public:
  virtual ~ByteSink() = default;

  // Appends `bytes` to the stream.
  virtual void Append(std::span<const std::uint8_t> bytes) = 0;

  void Append(std::uint8_t byte) { Append(std::span<const std::uint8_t>(&byte, 1)); }

  // Pieces of the stream written at their places by several threads at
  // once, where the sink can take them so (a file); null where it cannot.
  virtual PlacedWrites* placed() { return nullptr; }
};

// The middle of a stream written as pieces at known offsets, each by any
// thread, while nothing is appended: the writer that appends calls Begin,
// then any threads call WriteAt for pieces that together cover every byte
// from Begin's offset up to some end, and once all of them have returned the
// appending writer calls End with that end and appends on after it. A failed
// piece is remembered like a failed append (see ByteSink), and reported by
// the sink's owner after End.
class PlacedWrites {
 public:
  virtual ~PlacedWrites() = default;
  // Returns the size of the stream so far: where the first piece goes.
  virtual std::uint64_t Begin() = 0;
  // Writes `bytes` at `offset`. Thread-safe between Begin and End.
  virtual void WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) = 0;
  // The stream now ends at `end`; Append goes on from there.
  virtual void End(std::uint64_t end) = 0;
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
