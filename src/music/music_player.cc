#include "music/music_player.h"

namespace zorella {

void MusicPlayer::StartMusic() {
  CloseDevice();
  song_step_ = 1;
  song_slot_ = 1;
  device_open_ = port_.Open();
}

bool MusicPlayer::Tick() {
  if (song_step_ > kSongSteps || table_.Cell(song_step_, 1) == 0) {
    CloseDevice();
    return false;
  }
  while (song_slot_ <= kSongSlots) {
    const ShortMessage message = table_.Cell(song_step_, song_slot_);
    if (message == 0) break;
    if (device_open_) port_.Send(message);
    ++song_slot_;
  }
  ++song_step_;
  song_slot_ = 1;
  return true;
}

void MusicPlayer::CloseDevice() {
  if (!device_open_) return;
  device_open_ = false;
  port_.Close();
}

}  // namespace zorella
