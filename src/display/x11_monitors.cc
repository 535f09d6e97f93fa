#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

#include "display/monitors.h"

namespace zorella {
namespace {

template <typename Reply>
using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
Owned<Reply> Own(Reply* reply) {
  return Owned<Reply>(reply, &std::free);
}

// The connected outputs that show a picture on the screen of `root`.
void AddRandrOutputs(xcb_connection_t* connection, xcb_window_t root,
                     std::vector<Monitor>& monitors) {
  const auto resources = Own(xcb_randr_get_screen_resources_current_reply(
      connection, xcb_randr_get_screen_resources_current(connection, root), nullptr));
  if (!resources) return;
  const xcb_randr_output_t* outputs =
      xcb_randr_get_screen_resources_current_outputs(resources.get());
  const int count = xcb_randr_get_screen_resources_current_outputs_length(resources.get());
  for (int k = 0; k < count; ++k) {
    const auto output = Own(xcb_randr_get_output_info_reply(
        connection, xcb_randr_get_output_info(connection, outputs[k], resources->config_timestamp),
        nullptr));
    if (!output || output->connection != XCB_RANDR_CONNECTION_CONNECTED ||
        output->crtc == XCB_NONE) {
      continue;
    }
    const auto crtc = Own(xcb_randr_get_crtc_info_reply(
        connection, xcb_randr_get_crtc_info(connection, output->crtc, resources->config_timestamp),
        nullptr));
    // The CRTC's width and height are those of its area of the screen, so
    // they are turned with the output.
    if (!crtc || crtc->mode == XCB_NONE || crtc->width == 0 || crtc->height == 0) continue;
    const auto* name = reinterpret_cast<const char*>(xcb_randr_get_output_info_name(output.get()));
    monitors.push_back({std::string(name, xcb_randr_get_output_info_name_length(output.get())),
                        crtc->width, crtc->height});
  }
}

}  // namespace

MonitorsOrProblem X11Monitors(const std::string& name) {
  xcb_connection_t* connection = xcb_connect(name.c_str(), nullptr);
  if (xcb_connection_has_error(connection) != 0) {
    xcb_disconnect(connection);
    return DisplayProblem{"cannot reach the X display \"" + name + "\""};
  }
  // Screen resources of the current configuration came with RandR 1.3.
  bool randr = false;
  const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_randr_id);
  if (extension != nullptr && extension->present) {
    const auto version = Own(xcb_randr_query_version_reply(
        connection, xcb_randr_query_version(connection, 1, 3), nullptr));
    randr = version && (version->major_version > 1 ||
                        (version->major_version == 1 && version->minor_version >= 3));
  }
  std::vector<Monitor> monitors;
  int number = 0;
  for (auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection)); screens.rem;
       xcb_screen_next(&screens), ++number) {
    const std::size_t before = monitors.size();
    if (randr) AddRandrOutputs(connection, screens.data->root, monitors);
    if (monitors.size() == before) {  // no RandR, or no output it reports: the screen itself
      monitors.push_back({"screen " + std::to_string(number), screens.data->width_in_pixels,
                          screens.data->height_in_pixels});
    }
  }
  const bool failed = xcb_connection_has_error(connection) != 0;
  xcb_disconnect(connection);
  if (failed) return DisplayProblem{"the X display \"" + name + "\" stopped answering"};
  return monitors;
}

}  // namespace zorella
