#pragma once

#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace zorella {

// One monitor of the display, as it shows pictures: its size in device
// pixels with its rotation applied (a monitor turned to portrait is taller
// than wide), whatever scale the desktop draws at.
struct Monitor {
  std::string name;  // the display server's name of it: "HDMI-A-1", "DP-2", "screen"
  int width = 0;
  int height = 0;

  friend bool operator==(const Monitor&, const Monitor&) = default;
};

// Why the monitors could not be read: one English line.
struct DisplayProblem {
  std::string message;
};

using MonitorsOrProblem = std::variant<std::vector<Monitor>, DisplayProblem>;

// The display server of the session, as far as its monitors go. The real one
// is SessionDisplay; tests give a double.
class DisplayServer {
 public:
  virtual ~DisplayServer() = default;
  // Every monitor that shows a picture now (connected and switched on), in
  // the server's order; never empty on success.
  virtual MonitorsOrProblem Monitors() = 0;
};

// The largest monitor, by its number of pixels; the first of equal ones.
// Nullopt for no monitor.
std::optional<Monitor> LargestMonitor(std::span<const Monitor> monitors);

// The monitors of a Wayland compositor (the wl_output globals: the current
// mode, turned by the output's transform), at the socket `name` (as
// WAYLAND_DISPLAY: a name in XDG_RUNTIME_DIR, or a path).
MonitorsOrProblem WaylandMonitors(const std::string& name);

// The monitors of an X server (RandR: every connected output with a CRTC,
// the CRTC's size, which is turned with it; a server without RandR gives
// its screens' sizes), at the display `name` (as DISPLAY).
MonitorsOrProblem X11Monitors(const std::string& name);

// The display server the session uses, from its environment: the Wayland
// compositor when `wayland_display` (WAYLAND_DISPLAY) is given, else, or
// when that cannot be reached, the X server of `x11_display` (DISPLAY).
// Neither given, or none reached: a problem that says so.
class SessionDisplay final : public DisplayServer {
 public:
  SessionDisplay(std::optional<std::string> wayland_display, std::optional<std::string> x11_display)
      : wayland_(std::move(wayland_display)), x11_(std::move(x11_display)) {}

  MonitorsOrProblem Monitors() override;

 private:
  std::optional<std::string> wayland_;
  std::optional<std::string> x11_;
};

}  // namespace zorella
