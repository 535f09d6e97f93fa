#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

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

// A choice of the Qt application that makes the run's repaints cheap, made
// before the application exists through a variable Qt reads while it starts:
// on X11 the window's repaints go through the connection instead of shared
// memory (QT_XCB_NO_MITSHM): with shared memory Qt waits, before it paints
// again, until the server has taken the last picture. The window is small,
// so little is sent. (The event dispatcher stays GLib's: the run's yield
// reads that loop's sources to see cheaply whether anything is waiting,
// EventLoopWatch.)
// A variable the user has set stays as it is. The ones this object set are
// removed again by Release() (or the destructor), so that programs the
// window opens do not inherit them.
class WindowSystemChoices {
 public:
  WindowSystemChoices();
  ~WindowSystemChoices() { Release(); }
  WindowSystemChoices(const WindowSystemChoices&) = delete;
  WindowSystemChoices& operator=(const WindowSystemChoices&) = delete;

  // Call once the application exists.
  void Release();

 private:
  std::vector<const char*> set_;  // the variables this object set
};

}  // namespace zorella
