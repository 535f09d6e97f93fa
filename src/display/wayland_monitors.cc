#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "display/monitors.h"

namespace zorella {
namespace {

// What the compositor tells of one wl_output.
struct Output {
  wl_output* proxy = nullptr;
  std::string name;
  int width = 0;  // of the current mode
  int height = 0;
  int transform = WL_OUTPUT_TRANSFORM_NORMAL;
};

struct Registry {
  std::vector<std::unique_ptr<Output>> outputs;
};

void OnGeometry(void* data, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
                const char*, int32_t transform) {
  static_cast<Output*>(data)->transform = transform;
}

void OnMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
  if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
  auto* output = static_cast<Output*>(data);
  output->width = width;
  output->height = height;
}

void OnDone(void*, wl_output*) {}
void OnScale(void*, wl_output*, int32_t) {}
void OnName(void* data, wl_output*, const char* name) { static_cast<Output*>(data)->name = name; }
void OnDescription(void*, wl_output*, const char*) {}

const wl_output_listener kOutputListener = {OnGeometry, OnMode, OnDone,
                                            OnScale,    OnName, OnDescription};

void OnGlobal(void* data, wl_registry* registry, uint32_t id, const char* interface,
              uint32_t version) {
  if (std::strcmp(interface, wl_output_interface.name) != 0) return;
  auto& outputs = static_cast<Registry*>(data)->outputs;
  auto output = std::make_unique<Output>();
  // Version 4 names the output; older compositors give none.
  const uint32_t bound = std::min<uint32_t>(version, 4);
  output->proxy =
      static_cast<wl_output*>(wl_registry_bind(registry, id, &wl_output_interface, bound));
  output->name = "output " + std::to_string(outputs.size() + 1);
  wl_output_add_listener(output->proxy, &kOutputListener, output.get());
  outputs.push_back(std::move(output));
}

void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

bool Turned(int transform) {
  switch (transform) {
    case WL_OUTPUT_TRANSFORM_90:
    case WL_OUTPUT_TRANSFORM_270:
    case WL_OUTPUT_TRANSFORM_FLIPPED_90:
    case WL_OUTPUT_TRANSFORM_FLIPPED_270:
      return true;
    default:
      return false;
  }
}

}  // namespace

MonitorsOrProblem WaylandMonitors(const std::string& name) {
  wl_display* display = wl_display_connect(name.c_str());
  if (display == nullptr) {
    return DisplayProblem{"cannot reach the Wayland display \"" + name +
                          "\": " + std::strerror(errno)};
  }
  Registry registry;
  wl_registry* globals = wl_display_get_registry(display);
  wl_registry_add_listener(globals, &kRegistryListener, &registry);
  // The first round trip brings the globals, the second what each output
  // sends when it is bound (its geometry, modes, name and done).
  const bool answered = wl_display_roundtrip(display) >= 0 && wl_display_roundtrip(display) >= 0;
  std::vector<Monitor> monitors;
  for (const auto& output : registry.outputs) {
    if (output->width > 0 && output->height > 0) {
      const bool turned = Turned(output->transform);
      monitors.push_back({output->name, turned ? output->height : output->width,
                          turned ? output->width : output->height});
    }
    if (wl_output_get_version(output->proxy) >= WL_OUTPUT_RELEASE_SINCE_VERSION) {
      wl_output_release(output->proxy);
    } else {
      wl_output_destroy(output->proxy);
    }
  }
  wl_registry_destroy(globals);
  wl_display_disconnect(display);
  if (!answered) return DisplayProblem{"the Wayland display \"" + name + "\" stopped answering"};
  if (monitors.empty()) {
    return DisplayProblem{"the Wayland display \"" + name + "\" shows no output"};
  }
  return monitors;
}

}  // namespace zorella
