#pragma once

#include <functional>
#include <optional>
#include <string>

namespace zorella {

// Reads one environment variable; none when it is not set.
using EnvironmentReader = std::function<std::optional<std::string>(const char* name)>;

// The process's own environment.
std::optional<std::string> ProcessEnvironment(const char* name);

// Whether the window system the Qt application would use can be reached,
// decided before the application exists (Qt aborts the process when its
// platform cannot start). The platforms are those QT_QPA_PLATFORM lists
// ("a;b" tries each in turn), else X11 and Wayland: "xcb" needs an X server
// that accepts a connection at DISPLAY, "wayland..." a compositor socket at
// WAYLAND_DISPLAY (default "wayland-0") under XDG_RUNTIME_DIR or an inherited
// WAYLAND_SOCKET; any other platform (offscreen, eglfs, vnc, ...) is left to
// Qt.
bool GraphicalDisplayReachable(const EnvironmentReader& environment = ProcessEnvironment);

// The line the program prints when no display can be reached.
inline constexpr const char* kNoDisplayLine =
    "zorella: no graphical display (X11 or Wayland) to open the window on; "
    "zorella-gen makes pictures without one";

// The user's home folder: HOME when it is set and not empty, else the home
// folder of the user database's entry for this user; empty when neither
// gives one.
std::string UserHomeFolder(const EnvironmentReader& environment = ProcessEnvironment);

}  // namespace zorella
