// Drives the RtMidi port and a player on it through every call, the whole
// tune at full speed, and prints on standard output whether a device opened.
// rtmidi_port_test runs it with its standard error captured.

#include <cstdio>

#include "music/instrument_rotation.h"
#include "music/music_player.h"
#include "music/rtmidi_port.h"
#include "platform/settings_store.h"
#include "support/settings_store_doubles.h"

int main() {
  using namespace zorella;
  bool opened = false;
  {
    RtMidiPort port;
    port.Close();  // before any opening
    port.Send(0x7BB0);
    opened = port.Open();
    port.Send(kRestMarker);
    port.Send(0xF0);
    port.Close();
    port.Close();

    test_support::MemorySettingsStore store;
    SongTable table;
    BuildSong(store, table);
    MusicPlayer player(port, table);
    player.StartMusic();
    for (int tick = 0; tick < 5 && player.Tick(); ++tick) {
    }
    player.CloseDevice();  // leaving the About screen
    while (player.Tick()) {
    }
    player.StartMusic();
    player.Tick();
    // The port's destructor closes what the player left open.
  }
  std::printf("opened=%d\n", opened ? 1 : 0);
  return 0;
}
