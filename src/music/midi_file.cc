#include "music/midi_file.h"

namespace zorella {

std::vector<std::uint8_t> ExportMidiFile(const SongTable& table) {
  (void)table;
  return {};
}

}  // namespace zorella
