#include "shell/window/startup_environment.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QLibraryInfo>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

namespace zorella {
namespace {

bool WaylandAnswers(const EnvironmentReader& environment) {
  if (const std::optional<std::string> socket = environment("WAYLAND_SOCKET");
      socket && !socket->empty()) {
    return true;  // a connection handed down by the compositor itself
  }
  std::string name = environment("WAYLAND_DISPLAY").value_or("");
  if (name.empty()) name = "wayland-0";
  std::string path = name;
  if (name.front() != '/') {
    const std::optional<std::string> runtime = environment("XDG_RUNTIME_DIR");
    if (!runtime || runtime->empty()) return false;
    path = *runtime + "/" + name;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool connected =
      connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return connected;
}

}  // namespace

std::optional<std::string> ProcessEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

EnvironmentReader WithQtOptions(int argc, const char* const* argv, EnvironmentReader environment) {
  std::optional<std::string> platform, display;
  for (int i = 1; i + 1 < argc; ++i) {
    std::string option = argv[i];
    if (option.rfind("--", 0) == 0) option.erase(0, 1);
    if (option == "-platform") {
      platform = argv[++i];
    } else if (option == "-display") {
      display = argv[++i];
    }
  }
  return [platform, display,
          environment = std::move(environment)](const char* name) -> std::optional<std::string> {
    const std::string key = name;
    if (key == "QT_QPA_PLATFORM" && platform) return platform;
    if (key == "DISPLAY" && display) return display;
    return environment(name);
  };
}

bool WaylandPluginInstalled(const EnvironmentReader& environment,
                            const std::string& qt_plugin_folder) {
  std::vector<std::string> folders;
  if (const std::optional<std::string> folder = environment("QT_QPA_PLATFORM_PLUGIN_PATH")) {
    folders.push_back(*folder);
  }
  std::stringstream plugin_path(environment("QT_PLUGIN_PATH").value_or(""));
  for (std::string folder; std::getline(plugin_path, folder, ':');) {
    folders.push_back(folder + "/platforms");
  }
  folders.push_back(qt_plugin_folder + "/platforms");
  for (const std::string& folder : folders) {
    if (folder.empty() || folder.front() != '/') continue;
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr) continue;
    bool found = false;
    while (const dirent* entry = readdir(listing)) {
      const std::string_view name = entry->d_name;
      if (name.starts_with("libqwayland") && name.ends_with(".so")) {
        found = true;
        break;
      }
    }
    closedir(listing);
    if (found) return true;
  }
  return false;
}

bool SystemWaylandPluginInstalled() {
  return WaylandPluginInstalled(ProcessEnvironment,
                                QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString());
}

DisplayProbe::DisplayProbe(const EnvironmentReader& environment,
                           const std::function<bool()>& wayland_plugin_installed) {
  std::vector<std::string> platforms;
  const std::string chosen = environment("QT_QPA_PLATFORM").value_or("");
  std::stringstream list(chosen);
  for (std::string platform; std::getline(list, platform, ';');) {
    // "xcb:option=value" carries the plugin's options after a colon.
    platform = platform.substr(0, platform.find(':'));
    if (!platform.empty()) platforms.push_back(platform);
  }
  const bool qt_chooses = platforms.empty();
  if (qt_chooses) platforms = {"xcb", "wayland"};
  std::optional<bool> plugin;
  for (const std::string& platform : platforms) {
    if (platform == "xcb") {
      reachable_ = XServerAnswers(environment);
    } else if (platform.rfind("wayland", 0) == 0) {
      reachable_ = WaylandAnswers(environment);
      if (reachable_) {
        if (!plugin) plugin = wayland_plugin_installed();
        missing_wayland_plugin_ = !*plugin;
        reachable_ = *plugin;
      }
    } else {
      reachable_ = true;
    }
    if (reachable_) break;
  }
  if (reachable_) missing_wayland_plugin_ = false;
  // Qt itself would try Wayland first in a Wayland session, and say that
  // its plugin is missing before it takes the X server.
  if (reachable_ && qt_chooses && x_server_ != nullptr) {
    if (!plugin) plugin = wayland_plugin_installed();
    if (!*plugin) platform_ = "xcb";
  }
}

DisplayProbe::~DisplayProbe() {
  if (x_server_ != nullptr) xcb_disconnect(x_server_);
}

bool DisplayProbe::XServerAnswers(const EnvironmentReader& environment) {
  const std::optional<std::string> display = environment("DISPLAY");
  if (!display || display->empty()) return false;
  xcb_connection_t* connection = xcb_connect(display->c_str(), nullptr);
  if (xcb_connection_has_error(connection) != 0) {
    xcb_disconnect(connection);
    return false;
  }
  if (x_server_ != nullptr) xcb_disconnect(x_server_);
  x_server_ = connection;
  return true;
}

std::string UserHomeFolder(const EnvironmentReader& environment) {
  if (const std::optional<std::string> home = environment("HOME"); home && !home->empty()) {
    return *home;
  }
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr) {
    return {};
  }
  return found->pw_dir;
}

WindowSystemChoices::WindowSystemChoices() {
  for (const char* name : {"QT_XCB_NO_MITSHM"}) {
    if (std::getenv(name) == nullptr && ::setenv(name, "1", 0) == 0) set_.push_back(name);
  }
}

void WindowSystemChoices::Release() {
  for (const char* name : set_) ::unsetenv(name);
  set_.clear();
}

}  // namespace zorella
