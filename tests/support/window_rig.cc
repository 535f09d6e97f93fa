#include "support/window_rig.h"

namespace zorella::test_support {

WindowRig::WindowRig() {
  screens.areas = {QRect(0, 0, 1280, 1024)};
  screens.primary = QRect(0, 0, 1280, 1024);
}

WindowServices WindowRig::Services() {
  return WindowServices{.settings = store,
                        .boxes = boxes,
                        .opener = opener,
                        .midi = midi,
                        .file_search = search,
                        .screens = screens,
                        .drive_access = drives,
                        .random = random,
                        .files = files,
                        .drives = drive_roots,
                        .default_folder = default_folder.empty() ? folder.str() : default_folder,
                        .working_folder = work.str(),
                        .end_program = [this] { ++end_program_calls; },
                        .processes = &processes,
                        .environment =
                            [this](const std::string& name) {
                              const auto found = environment.find(name);
                              return found == environment.end()
                                         ? std::nullopt
                                         : std::optional<std::string>(found->second);
                            }};
}

MainWindow& WindowRig::Make() {
  window.reset();
  window = std::make_unique<MainWindow>(Services());
  return *window;
}

std::string WindowRig::Stored(std::string_view section, std::string_view key) const {
  return store.Read(kSettingsApplication, section, key, "<absent>");
}

void WindowRig::Store(std::string_view section, std::string_view key, std::string_view value) {
  store.Write(kSettingsApplication, section, key, value);
}

}  // namespace zorella::test_support
