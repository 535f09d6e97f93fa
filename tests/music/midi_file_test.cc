#include "music/midi_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "music/instrument_rotation.h"
#include "music/short_message.h"
#include "music/song_table.h"

namespace zorella {
namespace {

// One event of a track as a reader sees it: absolute time in ticks and its
// bytes (status byte included; for meta events FF, type, length, data).
struct FileEvent {
  std::uint32_t tick;
  std::vector<std::uint8_t> bytes;

  friend bool operator==(const FileEvent&, const FileEvent&) = default;
  friend void PrintTo(const FileEvent& event, std::ostream* out) {
    *out << event.tick << ":" << std::hex;
    for (std::uint8_t byte : event.bytes) *out << ' ' << +byte;
    *out << std::dec;
  }
};

struct ParsedFile {
  int format = -1;
  int tracks = -1;
  int division = -1;
  std::vector<FileEvent> events;  // of the one track
};

// A reader of standard MIDI files written apart from the exporter: chunk
// lengths, variable-length times, running status, meta and system-exclusive
// events. Fails the test on anything malformed.
class Reader {
 public:
  explicit Reader(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}

  std::optional<ParsedFile> Parse() {
    ParsedFile file;
    if (Text(4) != "MThd" || Number(4) != 6) return Fail("bad header chunk");
    file.format = Number(2);
    file.tracks = Number(2);
    file.division = Number(2);
    if (Text(4) != "MTrk") return Fail("no track chunk");
    const std::size_t length = Number(4);
    if (!ok_ || position_ + length != bytes_.size()) return Fail("track length is not the rest");

    std::uint32_t tick = 0;
    std::uint8_t running = 0;
    bool ended = false;
    while (ok_ && position_ < bytes_.size()) {
      if (ended) return Fail("events after the end of track");
      tick += VariableLength();
      FileEvent event{tick, {}};
      std::uint8_t status = Byte();
      if (status < 0x80) {
        if (running == 0) return Fail("data byte without status");
        event.bytes.push_back(running);
        event.bytes.push_back(status);
        status = running;
      } else {
        event.bytes.push_back(status);
      }
      if (status == 0xFF) {
        event.bytes.push_back(Byte());
        const std::uint32_t size = VariableLength();
        event.bytes.push_back(static_cast<std::uint8_t>(size));  // all sizes here are below 128
        for (std::uint32_t i = 0; i < size; ++i) event.bytes.push_back(Byte());
        ended = event.bytes[1] == 0x2F;
        running = 0;
      } else if (status == 0xF0 || status == 0xF7) {
        const std::uint32_t size = VariableLength();
        for (std::uint32_t i = 0; i < size; ++i) event.bytes.push_back(Byte());
        running = 0;
      } else if (status >= 0x80 && status < 0xF0) {
        running = status;
        const std::size_t size = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 2 : 3;
        while (event.bytes.size() < size) {
          const std::uint8_t data = Byte();
          if (data >= 0x80) return Fail("status byte among data bytes");
          event.bytes.push_back(data);
        }
      } else {
        return Fail("system message in a track");
      }
      file.events.push_back(event);
    }
    if (!ok_) return std::nullopt;
    if (!ended) return Fail("no end of track");
    return file;
  }

 private:
  std::nullopt_t Fail(const char* what) {
    ADD_FAILURE() << what << " at byte " << position_;
    ok_ = false;
    return std::nullopt;
  }
  std::uint8_t Byte() {
    if (position_ >= bytes_.size()) {
      if (ok_) Fail("file ends early");
      return 0;
    }
    return bytes_[position_++];
  }
  std::uint32_t Number(int size) {
    std::uint32_t value = 0;
    for (int i = 0; i < size; ++i) value = value << 8 | Byte();
    return value;
  }
  std::string Text(int size) {
    std::string text;
    for (int i = 0; i < size; ++i) text.push_back(static_cast<char>(Byte()));
    return text;
  }
  std::uint32_t VariableLength() {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const std::uint8_t byte = Byte();
      value = value << 7 | (byte & 0x7F);
      if ((byte & 0x80) == 0) return value;
    }
    Fail("variable-length number over four bytes");
    return 0;
  }

  const std::vector<std::uint8_t>& bytes_;
  std::size_t position_ = 0;
  bool ok_ = true;
};

const FileEvent kTempo{0, {0xFF, 0x51, 0x03, 0x07, 0x18, 0x68}};  // 465000 microseconds

FileEvent EndOfTrack(std::uint32_t tick) { return {tick, {0xFF, 0x2F, 0x00}}; }

FileEvent At(int step, std::vector<std::uint8_t> bytes) {
  return {static_cast<std::uint32_t>((step - 1) * kMidiFileTicksPerStep), std::move(bytes)};
}

TEST(MidiFileTest, TheTuneReadsBackMessageForMessage) {
  SongTable table;
  FillSong(table, ChooseInstruments(0, 0, 0));
  const std::vector<std::uint8_t> bytes = ExportMidiFile(table);

  const std::optional<ParsedFile> file = Reader(bytes).Parse();
  ASSERT_TRUE(file);
  EXPECT_EQ(file->format, 0);
  EXPECT_EQ(file->tracks, 1);
  EXPECT_EQ(file->division, kMidiFileDivision);

  std::vector<FileEvent> expected = {kTempo};
  for (int step = 1; step <= kTuneSteps; ++step) {
    for (int slot = 1; slot <= table.StepLength(step); ++slot) {
      const ShortMessage message = table.Cell(step, slot);
      if (message == kRestMarker) continue;
      std::vector<std::uint8_t> event = {StatusOf(message), Data1Of(message)};
      if (ShortMessageLength(message) == 3) event.push_back(Data2Of(message));
      expected.push_back(At(step, event));
    }
  }
  expected.push_back(EndOfTrack(kTuneSteps * kMidiFileTicksPerStep));
  EXPECT_EQ(file->events, expected);

  // Step 1 starts with the program changes of channels 1, 4 and 2, at once.
  ASSERT_GE(file->events.size(), 4u);
  EXPECT_EQ(file->events[1], At(1, {0xC0, 51}));
  EXPECT_EQ(file->events[2], At(1, {0xC3, 38}));
  EXPECT_EQ(file->events[3], At(1, {0xC1, 54}));
  // The last sound is the ending's all-notes-off at step 169; the rests only
  // take their time: the end comes 27.28 seconds after the start.
  ASSERT_GE(file->events.size(), 2u);
  EXPECT_EQ(file->events[file->events.size() - 2], At(169, {0xB1, 0x7B, 0x00}));
  const double seconds =
      double(file->events.back().tick) / kMidiFileDivision * kMidiFileTempo / 1e6;
  EXPECT_DOUBLE_EQ(seconds, 176 * 0.155);
}

TEST(MidiFileTest, OneStepLastsExactly155Milliseconds) {
  EXPECT_EQ(std::int64_t{kMidiFileTempo} * kMidiFileTicksPerStep, 155000 * kMidiFileDivision);
}

TEST(MidiFileTest, CellsWithoutAStatusByteSendNothingButKeepTheirTime) {
  SongTable table;
  const ShortMessage step1[] = {0x643C90, kRestMarker, 0x7F, 0x05C2, 0xF8, 0x3C90};
  for (int slot = 1; slot <= 6; ++slot) table.SetCell(1, slot, step1[slot - 1]);
  table.SetCell(2, 1, kRestMarker);
  table.SetCell(3, 1, 0x2000E5);  // pitch bend
  table.SetCell(3, 2, 0x0AD1);    // channel pressure
  for (int step = 4; step <= kSongSteps - 1; ++step) table.SetCell(step, 1, kRestMarker);
  table.SetCell(kSongSteps, 1, 0x7BB0);
  table.SetCell(kSongSteps, 2, 0);  // ends the step
  table.SetCell(kSongSteps, 3, 0x643C90);

  const std::optional<ParsedFile> file = Reader(ExportMidiFile(table)).Parse();
  ASSERT_TRUE(file);
  const std::vector<FileEvent> expected = {
      kTempo,
      At(1, {0x90, 0x3C, 0x64}),
      At(1, {0xC2, 0x05}),
      At(1, {0x90, 0x3C, 0x00}),
      At(3, {0xE5, 0x00, 0x20}),
      At(3, {0xD1, 0x0A}),
      At(kSongSteps, {0xB0, 0x7B, 0x00}),  // a long silence: a two-byte time
      EndOfTrack(kSongSteps * kMidiFileTicksPerStep),
  };
  EXPECT_EQ(file->events, expected);
}

TEST(MidiFileTest, EmptyTableGivesAnEmptyTrack) {
  const std::optional<ParsedFile> file = Reader(ExportMidiFile(SongTable())).Parse();
  ASSERT_TRUE(file);
  EXPECT_EQ(file->events, (std::vector<FileEvent>{kTempo, EndOfTrack(0)}));
}

}  // namespace
}  // namespace zorella
