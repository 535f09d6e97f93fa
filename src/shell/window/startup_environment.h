#pragma once

#include <functional>
#include <optional>
#include <string>

struct xcb_connection_t;

namespace zorella {

// Reads one environment variable; none when it is not set.
using EnvironmentReader = std::function<std::optional<std::string>(const char* name)>;

// The process's own environment.
std::optional<std::string> ProcessEnvironment(const char* name);

// `environment` as Qt sees it with the program's arguments: "-platform NAME"
// stands for QT_QPA_PLATFORM and "-display NAME" for DISPLAY (also written
// with two dashes), the last one given counting.
EnvironmentReader WithQtOptions(int argc, const char* const* argv, EnvironmentReader environment);

// Whether the window system the Qt application would use can be reached,
// looked at before the application exists (Qt aborts the process when its
// platform cannot start). The platforms are those QT_QPA_PLATFORM lists
// ("a;b" tries each in turn), else X11 and Wayland: "xcb" needs an X server
// that accepts a connection at DISPLAY, "wayland..." a compositor socket at
// WAYLAND_DISPLAY (default "wayland-0") under XDG_RUNTIME_DIR or an inherited
// WAYLAND_SOCKET; any other platform (offscreen, eglfs, vnc, ...) is left to
// Qt.
//
// The connection to an X server stays open while the object lives: a server
// left without clients resets, and refuses connections for a moment, which
// the application's own connection right after would meet. Keep the object
// until the application is made.
class DisplayProbe {
 public:
  explicit DisplayProbe(const EnvironmentReader& environment = ProcessEnvironment);
  ~DisplayProbe();
  DisplayProbe(const DisplayProbe&) = delete;
  DisplayProbe& operator=(const DisplayProbe&) = delete;

  bool reachable() const { return reachable_; }

 private:
  bool XServerAnswers(const EnvironmentReader& environment);

  xcb_connection_t* x_server_ = nullptr;
  bool reachable_ = false;
};

// The line the program prints when no display can be reached.
inline constexpr const char* kNoDisplayLine =
    "zorella: no graphical display (X11 or Wayland) to open the window on; "
    "zorella-gen makes pictures without one";

// The user's home folder: HOME when it is set and not empty, else the home
// folder of the user database's entry for this user; empty when neither
// gives one.
std::string UserHomeFolder(const EnvironmentReader& environment = ProcessEnvironment);

}  // namespace zorella
