#include "music/song_table.h"

namespace zorella {

void FillSong(SongTable& table, const InstrumentSet& instruments) {
  (void)instruments;
  table.Clear();
}

}  // namespace zorella
