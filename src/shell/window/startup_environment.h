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

// Whether Qt's Wayland platform plugin is installed: a libqwayland*.so in the
// platforms folder of QT_QPA_PLATFORM_PLUGIN_PATH, of a folder of
// QT_PLUGIN_PATH (":" between them) or of Qt's own plugin folder
// `qt_plugin_folder`. It comes in its own Debian package, kWaylandPluginPackage.
bool WaylandPluginInstalled(const EnvironmentReader& environment,
                            const std::string& qt_plugin_folder);
// The same with the process's environment and Qt's installed plugin folder.
bool SystemWaylandPluginInstalled();

inline constexpr const char* kWaylandPluginPackage = "qt6-wayland";

// Whether the window system the Qt application would use can be reached,
// looked at before the application exists (Qt aborts the process when its
// platform cannot start). The platforms are those QT_QPA_PLATFORM lists
// ("a;b" tries each in turn), else X11 and Wayland: "xcb" needs an X server
// that accepts a connection at DISPLAY, "wayland..." a compositor socket at
// WAYLAND_DISPLAY (default "wayland-0") under XDG_RUNTIME_DIR or an inherited
// WAYLAND_SOCKET, and Qt's Wayland plugin (`wayland_plugin_installed`); any
// other platform (offscreen, eglfs, vnc, ...) is left to Qt.
// Without the Wayland plugin:
// - a compositor and no X server to use instead: not reachable, and
//   missing_wayland_plugin() says why;
// - an X server, the platform chosen by nobody: platform() is "xcb", so that
//   Qt uses it without first looking for the missing plugin.
//
// The connection to an X server stays open while the object lives: a server
// left without clients resets, and refuses connections for a moment, which
// the application's own connection right after would meet. Keep the object
// until the application is made.
class DisplayProbe {
 public:
  explicit DisplayProbe(
      const EnvironmentReader& environment = ProcessEnvironment,
      const std::function<bool()>& wayland_plugin_installed = SystemWaylandPluginInstalled);
  ~DisplayProbe();
  DisplayProbe(const DisplayProbe&) = delete;
  DisplayProbe& operator=(const DisplayProbe&) = delete;

  bool reachable() const { return reachable_; }
  // A Wayland compositor answered, but the plugin to reach it is missing.
  bool missing_wayland_plugin() const { return missing_wayland_plugin_; }
  // The platform to give Qt ("-platform"), empty for Qt's own choice.
  const std::string& platform() const { return platform_; }

 private:
  bool XServerAnswers(const EnvironmentReader& environment);

  xcb_connection_t* x_server_ = nullptr;
  bool reachable_ = false;
  bool missing_wayland_plugin_ = false;
  std::string platform_;
};

// The line the program prints when no display can be reached.
inline constexpr const char* kNoDisplayLine =
    "zorella: no graphical display (X11 or Wayland) to open the window on; "
    "zorella-gen makes pictures without one";

// The line the program prints when the only display is a Wayland compositor
// and Qt's Wayland plugin is missing.
inline constexpr const char* kNoWaylandPluginLine =
    "zorella: the Wayland display needs Qt's Wayland platform plugin, which is not installed "
    "(install the package qt6-wayland), and there is no X display to use instead";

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
