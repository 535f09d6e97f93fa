// Prints the monitors that SessionDisplay reads from this process's
// WAYLAND_DISPLAY and DISPLAY, one "NAME WIDTHxHEIGHT" line each, or the
// problem on standard error with status 1. The display tests compare its
// lines with what the server was told to show.

#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

#include "display/monitors.h"

int main() {
  const auto variable = [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return value;
  };
  zorella::SessionDisplay display(variable("WAYLAND_DISPLAY"), variable("DISPLAY"));
  const zorella::MonitorsOrProblem read = display.Monitors();
  if (const auto* problem = std::get_if<zorella::DisplayProblem>(&read)) {
    std::cerr << problem->message << '\n';
    return 1;
  }
  for (const zorella::Monitor& monitor : std::get<std::vector<zorella::Monitor>>(read)) {
    std::cout << monitor.name << ' ' << monitor.width << 'x' << monitor.height << '\n';
  }
  return 0;
}
