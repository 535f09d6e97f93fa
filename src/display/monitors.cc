#include "display/monitors.h"

#include <cstdint>

namespace zorella {

std::optional<Monitor> LargestMonitor(std::span<const Monitor> monitors) {
  std::optional<Monitor> largest;
  for (const Monitor& monitor : monitors) {
    const auto pixels = [](const Monitor& m) { return std::int64_t{m.width} * m.height; };
    if (!largest || pixels(monitor) > pixels(*largest)) largest = monitor;
  }
  return largest;
}

MonitorsOrProblem SessionDisplay::Monitors() {
  if (!wayland_ && !x11_) {
    return DisplayProblem{"no display to measure (neither WAYLAND_DISPLAY nor DISPLAY is set)"};
  }
  std::string reasons;
  if (wayland_) {
    MonitorsOrProblem read = WaylandMonitors(*wayland_);
    if (std::holds_alternative<std::vector<Monitor>>(read) || !x11_) return read;
    reasons = std::get<DisplayProblem>(read).message + "; ";
  }
  MonitorsOrProblem read = X11Monitors(*x11_);
  if (DisplayProblem* problem = std::get_if<DisplayProblem>(&read)) {
    problem->message = reasons + problem->message;
  }
  return read;
}

}  // namespace zorella
